#include "model/TextStats.h"

#include "model/TextHelpers.h"

#include <QTextBoundaryFinder>

namespace plim {

TextStats::TextStats(QStringView text)
{
    // Every line-break scalar has the White_Space property, so one test covers both kinds of
    // separator; a surrogate (a scalar beyond the basic plane) is never white space.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    bool inWord = false;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        ++characters;
        const bool separator = isWhiteSpace(text[start].unicode());
        if (!separator && !inWord) {
            ++words;
        }
        inWord = !separator;
        start = end;
    }
}

} // namespace plim
