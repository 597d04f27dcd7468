#pragma once

#include "model/Rect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace plim {

// Where the lines of a text really stand when its toolkit reports every paragraph at the height of
// the view's first line. Qt 5's plain text editor does so over its bridge: the layout of each
// paragraph is positioned at its own top, which the bridge never adds, so every paragraph's first
// line comes out at the same height, the view's scroll is taken off in lines as if they were
// pixels, and a hit test at a point answers no character at all. The wrapped lines of one
// paragraph still stand right against each other.
//
// The lines are rebuilt from their order: each line below a line of its own paragraph stands one
// wrap step lower (the toolkit's own difference between them), each line that starts a paragraph
// one line step lower (the characters' height). The first character's reported height still tells
// how many lines the view scrolled away, and so where the view's first line is.
//
// Pure arithmetic: the backend measures the facts and feeds the lines in order from the text's
// first. Tops are in the accessibility space (y down).
class AtspiStackedLines {
public:
    // Measured once for a text.
    struct Facts {
        // From the top of a paragraph's last line to the next paragraph's first.
        double lineStep = 0;
        // From one line of a paragraph to the next, wrapped, line of the same paragraph.
        double wrapStep = 0;
    };
    // Read again at every question: the view scrolls and moves without the text changing.
    struct Position {
        // The reported top of the text's first character.
        double firstCharacterTop = 0;
        // The top of the text's frame.
        double frameTop = 0;
    };

    AtspiStackedLines(Facts facts, Position position);

    // Whether a toolkit's answers are of that kind: nothing was found at the middle of the first
    // character (`offsetAtPoint` is what the hit test answered there), and a later paragraph's
    // first character stands at the height of the text's first.
    static bool looksStacked(std::int64_t offsetAtPoint, const Rect& firstCharacter, const Rect& laterParagraph);

    // Adds the next line, in order from the text's first.
    void addLine(bool startsParagraph);
    int lineCount() const { return int(m_offsets.size()); }
    // How many lines the view scrolled away above its top; a top is known only once that many
    // lines (and one more) were added.
    int linesAbove() const;
    // The top of an added line on screen; none for a line not added yet or while the lines
    // scrolled away are not all added.
    std::optional<double> top(int line) const;
    // The added line whose band (its top and a line step down) holds `y`, the lower one where two
    // overlap; none above the first line, below the last added line's band, or while the lines
    // scrolled away are not all added.
    std::optional<int> lineAt(double y) const;

private:
    Facts m_facts;
    Position m_position;
    // Each added line's distance below the text's first line.
    std::vector<double> m_offsets;
};

} // namespace plim
