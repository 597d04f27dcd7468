// Offsets between the bus's characters and the program's UTF-16 units: characters outside the
// basic plane are one character but two units, and toolkits that count in UTF-16 pass through.
#include "platform/linux/AtspiTextOffsets.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using Unit = AtspiTextOffsets::Unit;

// "a😀b😀" : UTF-16 units a=0, 😀=1..2, b=3, 😀=4..5; characters a=0, 😀=1, b=2, 😀=3.
const QString mixed = QStringLiteral("a\U0001F600b\U0001F600");

TEST(AtspiTextOffsetsTest, ConvertsOffsetsBothWays)
{
    struct Case {
        QString text;
        Unit unit;
        std::int64_t characters;
        std::int64_t utf16;
    };
    const std::vector<Case> cases {
        { mixed, Unit::codePoints, 0, 0 },
        { mixed, Unit::codePoints, 1, 1 },
        { mixed, Unit::codePoints, 2, 3 },
        { mixed, Unit::codePoints, 3, 4 },
        { mixed, Unit::codePoints, 4, 6 },
        { QStringLiteral("plain"), Unit::codePoints, 3, 3 },
        { mixed, Unit::utf16Units, 2, 2 },
    };
    for (const Case& item : cases) {
        const AtspiTextOffsets offsets(item.text, item.unit);
        EXPECT_EQ(offsets.toUtf16(item.characters), item.utf16) << item.characters;
        EXPECT_EQ(offsets.fromUtf16(item.utf16), item.characters) << item.utf16;
    }
}

TEST(AtspiTextOffsetsTest, EdgesClampOrRefuse)
{
    const AtspiTextOffsets offsets(mixed, Unit::codePoints);
    EXPECT_EQ(offsets.length(), 4);
    EXPECT_EQ(AtspiTextOffsets(mixed, Unit::utf16Units).length(), 6);
    // Past the end: the end.
    EXPECT_EQ(offsets.toUtf16(40), 6);
    EXPECT_EQ(offsets.fromUtf16(40), 4);
    // Inside a pair: the character it belongs to.
    EXPECT_EQ(offsets.fromUtf16(2), 1);
    EXPECT_EQ(offsets.toUtf16(-1), std::nullopt);
    EXPECT_EQ(offsets.fromUtf16(std::int64_t(-1)), std::nullopt);
    // A lone surrogate counts as a character of its own.
    const AtspiTextOffsets lone(QString(QChar(0xD83D)) + u'x', Unit::codePoints);
    EXPECT_EQ(lone.length(), 2);
    EXPECT_EQ(lone.toUtf16(1), 1);
}

TEST(AtspiTextOffsetsTest, RangesConvertAsSpans)
{
    const AtspiTextOffsets offsets(mixed, Unit::codePoints);
    using Span = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(offsets.fromUtf16(AXRange { 1, 3 }), (Span { 1, 3 }));
    EXPECT_EQ(offsets.fromUtf16(AXRange { 1, 2 }), (Span { 1, 2 }));
    EXPECT_EQ(offsets.fromUtf16(AXRange { 0, 6 }), (Span { 0, 4 }));
    EXPECT_EQ(offsets.fromUtf16(AXRange { 4, 3 }), std::nullopt);
    EXPECT_EQ(offsets.fromUtf16(AXRange { 0, -1 }), std::nullopt);
    EXPECT_EQ(offsets.toUtf16(1, 3), (AXRange { 1, 3 }));
    EXPECT_EQ(offsets.toUtf16(3, 1), std::nullopt);
}

} // namespace
} // namespace plim
