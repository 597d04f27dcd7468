#pragma once

// The main road's steps that a desktop test repeats on each real application, from outside the
// program: two copies in a row, whose plims the history must keep in order; a region anchored on
// the first line of a long text and dragged past the view's bottom edge so that the program
// scrolls the text under it, copied while the aim modifier is still held, whose plim must hold
// every line from the first to the last, each once and in order.
#include "PlimProgramFixture.h"

#include <QPoint>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

namespace plim::test {

// The pointer rests on `anchor`, the aim modifier (left Alt) goes down and is held past its arming
// delay, and R anchors the region there. Only once `anchored` says the program has anchored it
// does the pointer go on, in steps of about `step` pixels as a hand drags, to `to`, with the
// modifier still held: a program just started may take the R key late, and would anchor where
// the pointer stands by then. What went wrong, or an empty text.
inline QString anchorAndDragRegion(QPoint anchor, QPoint to, int step, const std::function<bool()>& anchored)
{
    if (!xdotool({ QStringLiteral("mousemove"), QString::number(anchor.x()), QString::number(anchor.y()),
            QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keydown"), QStringLiteral("Alt_L"),
            QStringLiteral("sleep"), QStringLiteral("0.6"), QStringLiteral("key"), QStringLiteral("r") })) {
        return QStringLiteral("xdotool could not anchor the region");
    }
    if (!waitFor(anchored)) {
        return QStringLiteral("the region was never anchored");
    }
    const int steps = std::max(1, (to.y() - anchor.y()) / std::max(1, step));
    QStringList drag;
    for (int at = 1; at <= steps; ++at) {
        drag << handMove(anchor.x() + (to.x() - anchor.x()) * at / steps,
            anchor.y() + (to.y() - anchor.y()) * at / steps)
             << QStringLiteral("sleep") << QStringLiteral("0.05");
    }
    return xdotool(drag) ? QString() : QStringLiteral("xdotool could not drag the region");
}

// The copy key while the aim modifier is still held, then the modifier let go.
inline bool copyAndLetGo()
{
    return xdotool({ QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("key"), QStringLiteral("c"),
        QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keyup"), QStringLiteral("Alt_L") });
}

// The clipboard's text once it holds a context block with `words` in it, else what it held last.
inline QString waitForPlimOf(const QString& words)
{
    QString text;
    waitFor(
        [&] {
            text = clipboardText();
            return text.contains(QStringLiteral("[/Context]")) && text.contains(words);
        },
        30000);
    return text;
}

// The lines of `lines` that `text` does not hold once each, in their order: each with how many
// times it holds it.
inline QStringList linesOutOfPlace(const QString& text, const QStringList& lines)
{
    QStringList wrong;
    qsizetype from = 0;
    for (const QString& line : lines) {
        const qsizetype count = text.count(line);
        const qsizetype at = text.indexOf(line, from);
        if (count != 1 || at < 0) {
            wrong << QStringLiteral("%1 (%2 times%3)")
                         .arg(line)
                         .arg(count)
                         .arg(count == 1 ? QStringLiteral(", out of order") : QString());
        }
        from = std::max(from, at);
    }
    return wrong;
}

} // namespace plim::test
