#pragma once

#include "model/Rect.h"

#include <QString>

namespace plim::ContainerParser {

// A run of text with the screen rectangle it covers: a paragraph of running text, or one row,
// item or section of a block.
struct Paragraph {
    Rect frame;
    QString text;

    bool operator==(const Paragraph&) const = default;
};

} // namespace plim::ContainerParser
