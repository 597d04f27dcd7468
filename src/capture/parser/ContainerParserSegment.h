#pragma once

#include "capture/parser/ContainerParserParagraph.h"
#include "capture/parser/ContainerParserTextBox.h"

#include <variant>
#include <vector>

namespace plim::ContainerParser {

// One piece of the output of a tree walk, in document order: running text still to be laid out,
// or the finished text of a table, a list or a run of text lines.
struct Segment {
    struct Flow {
        // In walk order.
        std::vector<TextBox> boxes;

        bool operator==(const Flow&) const = default;
    };

    struct Block {
        QString text;
        // The rectangles of its rows, items or lines.
        std::vector<Rect> frames;
        // Its paragraphs (rows, sections) with their rectangles.
        std::vector<Paragraph> parts;

        bool operator==(const Block&) const = default;
    };

    std::variant<Flow, Block> content;

    bool operator==(const Segment&) const = default;

    static Segment flow(std::vector<TextBox> boxes) { return Segment { Flow { std::move(boxes) } }; }
    static Segment block(Block block) { return Segment { std::move(block) }; }

    bool isFlow() const { return std::holds_alternative<Flow>(content); }
    const Flow* asFlow() const { return std::get_if<Flow>(&content); }
    Flow* asFlow() { return std::get_if<Flow>(&content); }
    const Block* asBlock() const { return std::get_if<Block>(&content); }
};

} // namespace plim::ContainerParser
