#pragma once

#include "capture/parser/ContainerParserTextBox.h"
#include "capture/parser/ContainerParserTextMeasure.h"
#include "model/Rect.h"

#include <QString>

#include <optional>

// Small tests and names the parser's files share: a frame's size, a text on one line, the roles
// the layout looks for.
namespace plim::ContainerParser {

inline double area(const Rect& rect)
{
    return rect.width() * rect.height();
}

// Too small to be seen: a frame under 3 pixels both ways.
inline bool isTiny(const std::optional<Rect>& frame)
{
    return frame && frame->width() < 3 && frame->height() < 3;
}

// A frame at least 2 pixels both ways, big enough to place a box by.
inline bool hasUsableFrame(const std::optional<Rect>& frame)
{
    return frame && frame->width() >= 2 && frame->height() >= 2;
}

inline bool boxHasUsableFrame(const TextBox& box)
{
    return hasUsableFrame(box.frame);
}

inline std::optional<QString> cleaned(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    return cleanedText(*text);
}

inline QString oneLine(QString text)
{
    return text.replace(u'\n', u' ');
}

inline const QString& staticTextRole()
{
    static const QString role = QStringLiteral("AXStaticText");
    return role;
}

inline const QString& headingRole()
{
    static const QString role = QStringLiteral("AXHeading");
    return role;
}

inline const QString& imageRole()
{
    static const QString role = QStringLiteral("AXImage");
    return role;
}

} // namespace plim::ContainerParser
