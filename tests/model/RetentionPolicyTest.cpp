/*
 * Pins the default retention limits, value semantics and JSON form of a policy of three integers.
 * The JSON tests go through the real writer and reader, so they cover text as well as the
 * intermediate value. Reading is lenient about member order and extra members, but strict about
 * the three numbers.
 */
#include "model/RetentionPolicy.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace plim {
namespace {

TEST(RetentionPolicyTest, DefaultPolicy)
{
    // Being constexpr, this stops compiling if defaultPolicy can no longer be evaluated at compile
    // time.
    constexpr RetentionPolicy policy = RetentionPolicy::defaultPolicy();
    EXPECT_EQ(policy.maxAgeDays, 30);
    EXPECT_EQ(policy.maxUnpinnedCount, 5000);
    // One more than a signed 32-bit integer can hold, so the field needs 64 bits.
    EXPECT_EQ(policy.maxMediaBytes, std::int64_t(2147483648));
    // Comparing text fixes the member order too, which is not alphabetical here.
    EXPECT_EQ(JsonWriter::write(policy.toJson()),
        R"({"maxAgeDays":30,"maxUnpinnedCount":5000,"maxMediaBytes":2147483648})");
}

TEST(RetentionPolicyTest, EqualityAndHashCoverAllThreeFields)
{
    const RetentionPolicy base { 7, 100, 1024 };
    EXPECT_EQ(base, (RetentionPolicy { 7, 100, 1024 }));
    EXPECT_NE(base, (RetentionPolicy { 8, 100, 1024 }));
    EXPECT_NE(base, (RetentionPolicy { 7, 101, 1024 }));
    EXPECT_NE(base, (RetentionPolicy { 7, 100, 1025 }));
    // Two of the three entries are equal and must merge, which needs hash and equality to agree.
    const std::unordered_set<RetentionPolicy> set { base, RetentionPolicy { 7, 100, 1024 },
        RetentionPolicy { 7, 100, 1025 } };
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(qHash(base, 1), qHash(RetentionPolicy { 7, 100, 1024 }, 1));
}

TEST(RetentionPolicyTest, JsonRoundTrip)
{
    // The largest 64-bit value would not survive a detour through double.
    const RetentionPolicy policy { 1, 0, std::numeric_limits<std::int64_t>::max() };
    const std::string text = JsonWriter::write(policy.toJson());
    EXPECT_EQ(RetentionPolicy::fromJson(JsonReader::parse(text)), policy);
}

TEST(RetentionPolicyTest, ReadingRequiresThreeFittingIntegers)
{
    // Negative limits are accepted: reading checks type and width, not meaning.
    EXPECT_EQ(RetentionPolicy::fromJson(JsonReader::parse(
                  R"({"maxMediaBytes":10,"other":"x","maxAgeDays":-1,"maxUnpinnedCount":2})")),
        (RetentionPolicy { -1, 2, 10 }));
    // The two large numbers are each one past the maximum of their field, 32-bit for the age and
    // 64-bit for the bytes.
    for (const char* bad : {
             R"({"maxAgeDays":30,"maxUnpinnedCount":5000})",
             R"({"maxAgeDays":30,"maxUnpinnedCount":5000,"maxMediaBytes":null})",
             R"({"maxAgeDays":"30","maxUnpinnedCount":5000,"maxMediaBytes":1})",
             R"({"maxAgeDays":30.5,"maxUnpinnedCount":5000,"maxMediaBytes":1})",
             R"({"maxAgeDays":2147483648,"maxUnpinnedCount":5000,"maxMediaBytes":1})",
             R"({"maxAgeDays":30,"maxUnpinnedCount":5000,"maxMediaBytes":9223372036854775808})",
             R"({"maxAgeDays":true,"maxUnpinnedCount":5000,"maxMediaBytes":1})",
             R"([30,5000,1])",
         }) {
        // Parsing happens inside the expectation, so an error from either step satisfies it.
        EXPECT_THROW(RetentionPolicy::fromJson(JsonReader::parse(std::string_view(bad))), JsonReadError)
            << bad;
    }
}

} // namespace
} // namespace plim
