/*
 * Sets a warning sign beside a wrapping text in one row, and paints a rounded wash behind them
 * unless the note is compact.
 */
#include "app/settings/WarningNote.h"

#include "app/foundation/DesktopWords.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace plim {

WarningNote::WarningNote(const QString& text, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_compact(compact)
{
    const ThemeFont font { compact ? 11.0 : 12.0, ThemeFont::Weight::medium };
    auto* row = new QHBoxLayout(this);
    // The boxed form keeps 10 at the sides and 7 above and below, so the words stay clear of the
    // wash's edge; the compact form has no margins.
    row->setContentsMargins(compact ? 0 : 10, compact ? 0 : 7, compact ? 0 : 10, compact ? 0 : 7);
    row->setSpacing(5);
    auto* sign = new KitLabel(QStringLiteral("\u26A0"), font, Theme::warning(), this);
    sign->setAccessibleName(QStringLiteral("Warning"));
    // Top alignment keeps the sign beside the first line when the text wraps to several; the
    // label's stretch of 1 gives it the remaining width.
    row->addWidget(sign, 0, Qt::AlignTop);
    m_label = new KitLabel(DesktopWords::text(text), font, Theme::warning(), this);
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1);
}

void WarningNote::paintEvent(QPaintEvent*)
{
    if (m_compact) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = Theme::warning().color(*this);
    wash.setAlphaF(0.12f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Theme::rowRadius, Theme::rowRadius);
    painter.fillPath(path, wash);
}

} // namespace plim
