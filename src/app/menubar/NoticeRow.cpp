/*
 * Shows one notice as a fixed-height strip whose single child widget is the button, while the
 * band, symbol and title are painted straight onto the row. The layout puts the button at the
 * right, and painting then reads the button's geometry to learn where the title must stop. A
 * longer action text therefore leaves less room for the title, which is shortened with an
 * ellipsis.
 */
#include "app/menubar/NoticeRow.h"

#include "app/foundation/Theme.h"
#include "app/kit/PaperButton.h"
#include "app/foundation/SymbolImage.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace plim {

namespace {

    constexpr double leadingPadding = 10;
    constexpr double symbolWidth = 18;
    constexpr double spacing = 8;

} // namespace

NoticeRow::NoticeRow(Notice notice, QWidget* parent)
    : QWidget(parent)
    , m_notice(std::move(notice))
{
    setFixedHeight(int(rowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(m_notice.help);
    setAccessibleName(m_notice.help);
    auto* layout = new QHBoxLayout(this);
    // The left margin of 10 + 18 + 8 = 36 keeps the button off the painted symbol; the stretch
    // pushes it right, 4 from the edge.
    layout->setContentsMargins(int(leadingPadding + symbolWidth + spacing), 0, 4, 0);
    layout->addStretch(1);
    m_button = new PaperButton(m_notice.action, PaperButtonStyle::Prominence::prominent);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_notice.perform) {
            m_notice.perform();
        }
    });
}

void NoticeRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tone = m_notice.tone.color(*this);
    QColor band = tone;
    // Only the band's copy of the tone turns translucent; the symbol keeps the full one.
    band.setAlphaF(0.12f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Theme::tileRadius, Theme::tileRadius);
    painter.fillPath(shape, band);
    const QRectF symbolRect(leadingPadding, 0, symbolWidth, rowHeight);
    SymbolImage::paint(painter, symbolRect, m_notice.symbol, 14, tone);
    const double titleLeft = symbolRect.right() + spacing;
    // Runs from 28 + 8 = 36 to 8 before the button.
    const QRectF titleRect(titleLeft, 0, m_button->geometry().left() - spacing - titleLeft, rowHeight);
    const QFont font = Theme::rowLabelFont().font();
    painter.setFont(font);
    painter.setPen(Theme::ink().color(*this));
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(font).elidedText(m_notice.title, Qt::ElideRight, titleRect.width()));
}

} // namespace plim
