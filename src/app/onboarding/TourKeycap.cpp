/*
 * Measures and paints one key of the summary. faceSize() is the common base: sizeHint() adds the
 * shadow or the caption to it, and paintEvent() places the face, the text and the caption by it,
 * so a change of font or padding there reaches both.
 */
#include "app/onboarding/TourKeycap.h"

#include "app/foundation/Theme.h"
#include "app/foundation/ThemeFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace plim {

namespace {

QFont faceFont()
{
    return ThemeFont { 18, ThemeFont::Weight::semibold }.font();
}

QFont keycapCaptionFont()
{
    return ThemeFont { 12, ThemeFont::Weight::medium }.font();
}

} // namespace

TourKeycap::TourKeycap(QString text, std::optional<QString> caption, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_caption(std::move(caption))
{
    // The summary card reads its keys as one sentence; a cap alone is a picture.
    setAccessibleName(m_caption ? m_text + QStringLiteral(" ") + *m_caption : m_text);
}

QSize TourKeycap::faceSize() const
{
    const double textWidth = QFontMetricsF(faceFont()).horizontalAdvance(m_text);
    // A text 20 wide needs 44 with its padding and gets the minimum of 48; one 30.4 wide needs
    // 54.4 and is rounded up to 55, so the text is never short of room.
    return QSize(int(std::ceil(std::max(faceMinimum, textWidth + 2 * facePadding))), int(faceMinimum));
}

QSize TourKeycap::sizeHint() const
{
    const QSize face = faceSize();
    int width = face.width();
    int height = face.height() + int(shadowDepth);
    if (m_caption) {
        const QFontMetricsF metrics(keycapCaptionFont());
        width = std::max(width, int(std::ceil(metrics.horizontalAdvance(*m_caption))));
        // The shadow is not added here, because its 3 points fall within the 6 of spacing above
        // the caption. A caption 15 high makes 48 + 6 + 15 = 69; a bare cap is 48 + 3 = 51.
        height = face.height() + int(captionSpacing + std::ceil(metrics.height()));
    }
    return QSize(width, height);
}

void TourKeycap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize size = faceSize();
    // A caption may make the widget wider than the face, hence the centring.
    const QRectF face(QPointF((width() - size.width()) / 2.0, 0), QSizeF(size));
    QPainterPath shape;
    shape.addRoundedRect(face, 11, 11);
    painter.fillPath(shape.translated(0, shadowDepth), Theme::shadow().color(*this));
    painter.fillPath(shape, Theme::well().color(*this));
    painter.setPen(QPen(Theme::line().color(*this), 1));
    // Half a point in, the 1-point line lies wholly inside the face; the radius shrinks from 11 to
    // 10.5 to stay parallel to it.
    painter.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
    painter.setFont(faceFont());
    painter.setPen(Theme::ink().color(*this));
    painter.drawText(face, Qt::AlignCenter, m_text);
    if (m_caption) {
        painter.setFont(keycapCaptionFont());
        painter.setPen(Theme::inkSecondary().color(*this));
        const QRectF below(0, face.bottom() + captionSpacing, width(), height() - face.bottom() - captionSpacing);
        painter.drawText(below, Qt::AlignHCenter | Qt::AlignTop, *m_caption);
    }
}

} // namespace plim
