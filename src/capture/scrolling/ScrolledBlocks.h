#pragma once

#include "capture/scrolling/ScrolledBlock.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace plim {

// The text of a region selection gathered across the reads made while the content scrolled
// under it. Each read (pieces of text with their frames on screen, accessibility space) is
// registered against what was gathered so far: which scroll shift does it show? Its pieces are
// matched to the blocks already known and the new ones are inserted in reading order, so text
// seen in several overlapping reads comes out once. Pieces that stay in place on screen while
// the content moves (toolbars, sticky headers) are kept in screen coordinates.
//
// Content coordinates are the screen coordinates at offset 0: a piece seen at y while the
// content is scrolled by shift s lies at content y + s.
//
// A merge looks only at the blocks that carry the texts of the read's pieces, near where the hint
// puts them, through an index of the blocks by text and top that it keeps up to date, so a long
// scroll costs each read about the same, also when a text repeats all down the page (a "Reply"
// under every post). The copies further away are counted, not visited: only when they could
// outnumber the agreement found near the hint is each of them met, as the registration asks.
// Change `blocks` through merge(), or as a whole (assigning or appending to it): the index is made
// again whenever their number is not the one it knows.
//
// A plain value, used on its owner's thread (the region reader's main thread). Nothing fails.
struct ScrolledBlocks {
    // One read as it was merged.
    struct ScreenRead {
        // A piece of a read, or of the ordered blocks: text and frame in screen coordinates.
        struct Entry {
            QString text;
            Rect frame;
            // A line that continues the paragraph of the piece just above it.
            bool continues = false;

            bool operator==(const Entry&) const = default;
        };

        // The offset hint the read was merged with.
        double offset = 0;
        // The shift registered for it.
        double shift = 0;
        // Its pieces in reading order.
        std::vector<Entry> blocks;
        // Pieces matched to the content told the shift. Otherwise it was only carried over from the
        // read before (every piece stood where that read had it) or taken from the hint: a read of
        // something that does not move with the content (a whole text view given as one piece)
        // says nothing of how far the content went.
        bool measured = false;

        bool operator==(const ScreenRead&) const = default;
    };
    using Entry = ScreenRead::Entry;

    // Tops within this many points are one row; also the largest change of top and of height
    // of a piece at the same place, and a third of the width of the shift search window.
    static constexpr double rowTolerance = 4;
    // The largest horizontal distance of a match, and the largest deviation of a match's shift
    // from the running shift.
    static constexpr double matchDistance = 60;
    // The vertical range within which a repeated text counts as the same piece.
    static constexpr double duplicateRange = 400;
    // A shift change between two reads from which pieces that stayed in place count as fixed.
    static constexpr double fixedShiftMinimum = 24;

    // In reading order.
    std::vector<ScrolledBlock> blocks;
    // The most recent read that had pieces.
    std::optional<ScreenRead> lastRead;

    // The blocks and the last read; the index is no part of the value.
    bool operator==(const ScrolledBlocks& other) const
    {
        return blocks == other.blocks && lastRead == other.lastRead;
    }

    // Registers one read and returns the shift registered for it. `entries` are the read's
    // pieces in screen coordinates; `settled` says the content stood still during the read;
    // `offset` is the believed scroll offset when the read was taken (the hint). An empty read
    // changes nothing and returns the hint.
    double merge(const std::vector<Entry>& entries, bool settled, double offset);

    // The blocks on screen at `offset`, inexact copies of exactly placed pieces dropped, and fixed
    // pieces whose text a settled read placed in the content too, limited to those meeting `clip`
    // when one is given.
    std::vector<Entry> orderedBlocks(const std::optional<Rect>& clip, double offset) const;

    // The non-empty texts of orderedBlocks joined by a blank line, or by a line break where a line
    // continues the paragraph just above it; none when nothing is left.
    std::optional<QString> text(const std::optional<Rect>& clip, double offset) const;

    // Whether piece `a` comes before piece `b`: by top, or by left edge on one row.
    static bool readingOrder(const Rect& a, const Rect& b);
    // `entries` stably sorted in reading order.
    static std::vector<Entry> sortedInReadingOrder(std::vector<Entry> entries);
    // One flag per entry: the last read had the same text at (nearly) the same place.
    std::vector<bool> fixedFlags(const std::vector<Entry>& entries) const;
    // The shift most matches of `entries` against `candidates` agree on, the hint breaking ties;
    // none without any match.
    static std::optional<double> registerShift(const std::vector<Entry>& entries,
        const std::vector<bool>& flags, const std::vector<ScrolledBlock>& candidates, double hint);

private:
    // A block of the index: its top and its place in `blocks`.
    struct PlacedTop {
        double top = 0;
        std::size_t position = 0;
    };
    // The blocks of one text, for blocks.size() == m_indexedCount.
    struct TextIndex {
        // The blocks that move with the content, by top (then place), and the fixed ones.
        std::vector<PlacedTop> moving;
        std::vector<PlacedTop> fixed;
        // At least the most moving blocks whose tops lie within one window of the shift search
        // (a text repeated down the page has a low one): what one piece of a read can add to the
        // agreement on any shift.
        std::size_t density = 0;
    };
    QHash<QString, TextIndex> m_index;
    std::size_t m_indexedCount = 0;

    const TextIndex* indexOf(const QString& text) const;
    void makeIndex();
    // Takes block `position` out of its text's lists, as it stands in `blocks`.
    void unindex(std::size_t position);
    // Puts block `position` into its text's lists, as it stands in `blocks`.
    void index(std::size_t position);
    // Brings the index to the blocks after new ones went in at `insertedAt` (their positions
    // now, ascending) among `oldCount` blocks that were there.
    void indexInsertions(const std::vector<std::size_t>& insertedAt, std::size_t oldCount);
    // The registered shift over the moving blocks (the exact ones only, when asked).
    std::optional<double> shiftOver(
        const std::vector<Entry>& entries, const std::vector<bool>& flags, bool exactOnly, double hint) const;
};

} // namespace plim
