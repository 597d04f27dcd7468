#pragma once

#include "capture/parser/ContainerParserParagraph.h"

#include <QString>

#include <ostream>

// Readable failure messages for the parser's own values. (Qt strings are left to the test
// program's common printer: a second one here would differ from it between files.)
namespace plim::ContainerParser {

inline void PrintTo(const Paragraph& paragraph, std::ostream* out)
{
    const Rect& r = paragraph.frame;
    *out << '(' << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ") \""
         << paragraph.text.toStdString() << '"';
}

} // namespace plim::ContainerParser
