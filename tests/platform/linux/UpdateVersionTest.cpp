/*
 * Checks that version texts are ordered part by part as numbers and that malformed ones are not
 * parsed.
 */
#include "platform/linux/UpdateVersion.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

TEST(UpdateVersionTest, ComparesNumberByNumber)
{
    struct Case {
        const char* lower;
        const char* higher;
    };
    // Compared as text, 0.9 would come after 0.10; as numbers, 9 is below 10.
    const Case ordered[] = {
        { "0.1.0", "0.2.0" },
        { "0.9", "0.10" },
        { "1.2", "1.2.1" },
        { "1.99.99", "2" },
        { "0.0.9", "0.1.0" },
    };
    for (const Case& c : ordered) {
        const auto lower = UpdateVersion::parse(QString::fromLatin1(c.lower));
        const auto higher = UpdateVersion::parse(QString::fromLatin1(c.higher));
        ASSERT_TRUE(lower && higher) << c.lower << " " << c.higher;
        EXPECT_LT(*lower, *higher) << c.lower << " < " << c.higher;
        EXPECT_GT(*higher, *lower) << c.higher << " > " << c.lower;
    }
    // A missing part counts as zero.
    EXPECT_EQ(*UpdateVersion::parse(QStringLiteral("1.2")), *UpdateVersion::parse(QStringLiteral("1.2.0")));
}

TEST(UpdateVersionTest, RefusesWhatIsNotAVersion)
{
    // Five parts and a ten-digit number are refused, as is U+0661, a digit in Unicode but not in
    // ASCII.
    for (const char* text : { "", "1.", ".1", "1..2", "1.2.3.4.5", "v1.2", "1.2-beta", "+1", "1 .2", "1234567890",
             "\xd9\xa1.2" }) {
        EXPECT_FALSE(UpdateVersion::parse(QString::fromUtf8(text))) << text;
    }
    // Four parts are the most allowed.
    EXPECT_TRUE(UpdateVersion::parse(QStringLiteral("1.2.3.4")));
}

} // namespace
} // namespace plim
