#include "capture/parser/ContainerParserTextMeasure.h"

#include "model/TextHelpers.h"

namespace plim::ContainerParser {

namespace {

bool isPrintableAscii(QChar c)
{
    return c.unicode() >= 0x21 && c.unicode() <= 0x7E;
}

// Printable ASCII words separated by single spaces, nothing at either end. Such a text is its
// own collapsed form: every space stands alone between two ASCII characters, so it is a
// character of its own and a separator, and nothing else is white space.
bool isCollapsedAscii(QStringView text)
{
    if (text.isEmpty() || !isPrintableAscii(text.front()) || !isPrintableAscii(text.back())) {
        return false;
    }
    bool previousWasSpace = false;
    for (QChar c : text) {
        if (c == u' ') {
            if (previousWasSpace) {
                return false;
            }
            previousWasSpace = true;
        } else if (isPrintableAscii(c)) {
            previousWasSpace = false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

QString collapsedText(QStringView text)
{
    return isCollapsedAscii(text) ? text.toString() : collapsingWhitespace(text);
}

std::optional<QString> cleanedText(QStringView text)
{
    if (isCollapsedAscii(text)) {
        return text.toString();
    }
    return trimmedOrNil(collapsingWhitespace(text));
}

qsizetype characterCount(QStringView text)
{
    // A carriage return and a line feed make one character; every other pair of ASCII units two.
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || c == u'\r') {
            return graphemeCount(text);
        }
    }
    return text.size();
}

} // namespace plim::ContainerParser
