/*
 * Builds a random string by drawing a piece count and then that many pieces, with repeats, from a
 * fixed table. All randomness comes from the caller's generator, whose state advances with each
 * call.
 */
#pragma once

#include <QString>

#include <random>

namespace plim::test {

// Random text made of the pieces that matter to a line-based reader: every line break the tick
// reader knows, checklist look-alikes, combining marks, backticks, quotes, a lone surrogate, NUL.
inline QString hostileText(std::mt19937& random, int maxPieces = 12)
{
    static const QString pieces[] = {
        QStringLiteral("a"),
        QStringLiteral("Z"),
        QStringLiteral("7"),
        QStringLiteral(" "),
        QStringLiteral("\t"),
        QStringLiteral("\n"),
        QStringLiteral("\r"),
        QStringLiteral("\r\n"),
        QStringLiteral("\v"),
        QStringLiteral("\f"),
        QStringLiteral("\u0085"),
        QStringLiteral("\u2028"),
        QStringLiteral("\u2029"),
        QStringLiteral("-"),
        QStringLiteral("*"),
        QStringLiteral("+"),
        QStringLiteral("["),
        QStringLiteral("]"),
        QStringLiteral("x"),
        QStringLiteral("#"),
        QStringLiteral("- [x] #"),
        QStringLiteral("* [ ] #1"),
        QStringLiteral("\n- [x] #2\n"),
        QStringLiteral("+ [] #3"),
        QStringLiteral("`"),
        QStringLiteral("```"),
        QStringLiteral("\""),
        QStringLiteral("\u0301"),
        QStringLiteral("\u200D"),
        QStringLiteral("\U0001F44D"),
        QStringLiteral("\uFEFF"),
        QString(QChar(0xD800)),
        QString(QChar(0)),
    };
    // Taken from the table itself, so a new piece joins the draw without another edit.
    constexpr int pieceCount = int(sizeof pieces / sizeof pieces[0]);
    // Both ends are included, so an empty text is possible. The limit counts pieces, not
    // characters: 12 times the ten-character checklist piece gives 120. It must not be negative.
    std::uniform_int_distribution<int> length(0, maxPieces);
    std::uniform_int_distribution<int> choice(0, pieceCount - 1);
    QString text;
    // The length is drawn once, when the loop starts.
    for (int i = length(random); i > 0; --i) {
        text += pieces[choice(random)];
    }
    return text;
}

} // namespace plim::test
