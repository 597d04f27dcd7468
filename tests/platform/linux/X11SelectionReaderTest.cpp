/*
 * Checks the conversion of a byte count into the 4-byte units in which X11 property reads are
 * measured.
 */
#include "platform/linux/X11SelectionReader.h"

#include "platform/PasteboardReadItem.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace plim {
namespace {

TEST(X11SelectionReader, UnitsForASizeRoundUpAndStayWithinAPropertyWhateverTheSize)
{
    struct Case {
        std::int64_t bytes;
        std::uint32_t units;
    };
    // Five bytes need two units, and one byte past the largest size still gives wholeProperty. A
    // negative count must give 0 instead of turning into a huge unsigned number.
    const Case cases[] {
        { 0, 0 },
        { 1, 1 },
        { 4, 1 },
        { 5, 2 },
        { 65'536, 16'384 },
        { std::int64_t(X11SelectionReader::wholeProperty) * 4, X11SelectionReader::wholeProperty },
        { std::int64_t(X11SelectionReader::wholeProperty) * 4 + 1, X11SelectionReader::wholeProperty },
        // A read without a limit.
        { PasteboardReadItem::noLimit, X11SelectionReader::wholeProperty },
        { PasteboardReadItem::noLimit - 2, X11SelectionReader::wholeProperty },
        { -1, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(X11SelectionReader::unitsFor(c.bytes), c.units) << c.bytes << " bytes";
    }
}

} // namespace
} // namespace plim
