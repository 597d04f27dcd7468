/*
 * Shows a comment's status as a checkable button that paints its own glyph. The checked state set
 * in the constructor is the only record of the status: symbol and colour are derived from it at
 * each paint. Since nextCheckState() is empty, a click emits its signal but leaves that state
 * alone.
 */
#include "app/commenting/CommentStatusToggle.h"

#include "app/commenting/CommentGlyph.h"
#include "app/foundation/Theme.h"

#include <QPainter>

namespace plim {

CommentStatusToggle::CommentStatusToggle(std::int64_t number, bool done, QWidget* parent)
    : QPushButton(parent)
{
    // Must come before setChecked(), which a button that is not checkable ignores.
    setCheckable(true);
    setChecked(done);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // Named by its comment, so each row's toggle can be told apart on the bus.
    setAccessibleName(QStringLiteral("Done: comment %1").arg(number));
    setAccessibleDescription(QStringLiteral("Toggles whether this comment is done"));
    setToolTip(done ? QStringLiteral("Mark open") : QStringLiteral("Mark done"));
}

QString CommentStatusToggle::symbol() const
{
    return isDone() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
}

QColor CommentStatusToggle::symbolColor() const
{
    return (isDone() ? Theme::accent() : Theme::inkTertiary()).color(*this);
}

void CommentStatusToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF glyph(
        QPointF(width() / 2.0 - symbolSize / 2, height() / 2.0 - symbolSize / 2), QSizeF(symbolSize, symbolSize));
    // The 16 point glyph is centred in the 20 point square, leaving 2 points on each side.
    CommentGlyph::paint(painter, symbol(), glyph, symbolColor());
}

} // namespace plim
