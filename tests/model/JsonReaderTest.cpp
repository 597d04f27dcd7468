/*
 * Checks how typed values are read from parsed JSON and how bad input is reported. Most tests wrap
 * the shared record in a JsonReader and ask for members by key; the static value and parse
 * functions are tested without a reader. Two rules run through the tests: an optional member may
 * be absent or null but not of the wrong type, and failures surface as JsonReadError. Numbers are
 * accepted by value and not by spelling, so 30.0 can fill an integer field if it is whole and in
 * range.
 */
#include "model/JsonReader.h"

#include "PrintQt.h"

#include <gtest/gtest.h>

#include <string>

namespace plim {

enum class Shade { light, dark };

// Supplies the texts that the enum readers match against. It must come before the first use with
// Shade, and it sits outside the unnamed namespace because a specialisation has to be declared in
// a namespace that encloses its template.
template <> struct RawValues<Shade> {
    static constexpr std::array values {
        std::pair { Shade::light, std::string_view("light") },
        std::pair { Shade::dark, std::string_view("dark") },
    };
};

namespace {

// The values are picked for their edges: big is 2^53 + 1, which a double cannot hold, and whole is
// stored by the parser as floating point. No test reads unknown, so the reader has to put up with
// members nobody asks for.
const nlohmann::json record = nlohmann::json::parse(R"({
    "name": "clip",
    "count": 42,
    "whole": 30.0,
    "big": 9007199254740993,
    "ratio": 0.5,
    "flag": false,
    "shade": "dark",
    "tags": ["a", "b"],
    "items": [1, 2],
    "child": {"name": "inner"},
    "gone": null,
    "unknown": {"anything": [1, 2, 3]}
})");

TEST(JsonReaderTest, ReadsPresentMembers)
{
    const JsonReader reader(record, "Sample");
    EXPECT_EQ(reader.requiredString("name"), QStringLiteral("clip"));
    EXPECT_EQ(reader.requiredInt("count"), 42);
    // The parser keeps 30.0 as a double; it is accepted because nothing is lost in the conversion.
    EXPECT_EQ(reader.requiredInt("whole"), 30);
    // Fails if the value passes through a double on the way, since that would round it to
    // 9007199254740992.
    EXPECT_EQ(reader.requiredInt64("big"), 9007199254740993);
    EXPECT_EQ(reader.requiredDouble("ratio"), 0.5);
    // The other direction works as well: an integer in the JSON can fill a double field.
    EXPECT_EQ(reader.requiredDouble("count"), 42.0);
    EXPECT_FALSE(reader.requiredBool("flag"));
    EXPECT_EQ(reader.requiredEnum<Shade>("shade"), Shade::dark);
    EXPECT_EQ(reader.requiredStringList("tags"), (QStringList { "a", "b" }));
    EXPECT_EQ(reader.requiredArray("items").size(), 2u);
    // A required object comes back as a reader of its own, so nested members are read by chaining
    // calls.
    EXPECT_EQ(reader.requiredObject("child").requiredString("name"), QStringLiteral("inner"));
    EXPECT_EQ(reader.optionalString("name"), QStringLiteral("clip"));
    EXPECT_EQ(reader.optionalEnum<Shade>("shade"), Shade::dark);
}

TEST(JsonReaderTest, NullAndMissingAreAbsent)
{
    const JsonReader reader(record);
    // The key gone is present with the value null and missing is not there at all; the reader
    // gives the same answers for both.
    for (const char* key : { "gone", "missing" }) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(reader.has(key));
        EXPECT_EQ(reader.optionalString(key), std::nullopt);
        EXPECT_EQ(reader.optionalInt(key), std::nullopt);
        EXPECT_EQ(reader.optionalInt64(key), std::nullopt);
        EXPECT_EQ(reader.optionalDouble(key), std::nullopt);
        EXPECT_EQ(reader.optionalBool(key), std::nullopt);
        EXPECT_EQ(reader.optionalEnum<Shade>(key), std::nullopt);
        EXPECT_EQ(reader.optionalStringList(key), std::nullopt);
        // The array reader signals absence with a null pointer, where the others return an empty
        // optional.
        EXPECT_EQ(reader.optionalArray(key), nullptr);
        EXPECT_FALSE(reader.optionalObject(key).has_value());
        EXPECT_THROW(reader.requiredString(key), JsonReadError);
        EXPECT_THROW(reader.requiredInt64(key), JsonReadError);
    }
}

TEST(JsonReaderTest, WrongTypesFailEvenWhenOptional)
{
    const JsonReader reader(record, "Sample");
    // Optional covers absence only. A member that is present with the wrong type throws from both
    // families, so malformed data is not mistaken for a missing value.
    EXPECT_THROW(reader.requiredString("count"), JsonReadError);
    EXPECT_THROW(reader.optionalString("count"), JsonReadError);
    EXPECT_THROW(reader.optionalInt("name"), JsonReadError);
    EXPECT_THROW(reader.optionalInt("ratio"), JsonReadError); // not whole
    EXPECT_THROW(reader.requiredInt("flag"), JsonReadError); // a boolean is no number
    EXPECT_THROW(reader.optionalDouble("flag"), JsonReadError);
    EXPECT_THROW(reader.optionalBool("count"), JsonReadError);
    EXPECT_THROW(reader.requiredEnum<Shade>("name"), JsonReadError); // names no case
    // Being an array is not enough: items holds numbers, and a string list needs strings as its
    // elements.
    EXPECT_THROW(reader.optionalStringList("items"), JsonReadError);
    EXPECT_THROW(reader.optionalArray("child"), JsonReadError);
    EXPECT_THROW(reader.optionalObject("tags"), JsonReadError);
    // The root must be an object, and this is checked at construction before any member is asked
    // for.
    EXPECT_THROW(JsonReader(nlohmann::json::array()), JsonReadError);

    try {
        // EXPECT_THROW discards the exception, so a hand-written try block is needed to look at
        // the message.
        reader.requiredEnum<Shade>("name");
        FAIL() << "no error";
    } catch (const JsonReadError& error) {
        // The message names the member, for the log.
        EXPECT_TRUE(error.message().contains(QStringLiteral("\"name\""))) << error.what();
    }
}

TEST(JsonReaderTest, EnumerationsMatchExactly)
{
    EXPECT_EQ(JsonReader::enumValue<Shade>("light", "shade"), Shade::light);
    // The text is neither case-folded nor trimmed before it is matched.
    EXPECT_THROW(JsonReader::enumValue<Shade>("Light", "shade"), JsonReadError);
    EXPECT_THROW(JsonReader::enumValue<Shade>(" light", "shade"), JsonReadError);
}

// One JSON text and whether it fits each integer width. A value that fits int also fits int64, so
// no row is true and then false.
struct FitCase {
    const char* json;
    bool fitsInt;
    bool fitsInt64;
};

// Rows come in pairs on either side of each limit, as integers and as floating-point text. The
// largest int64 rounds up to 2^63 when converted to double, so a plain "not above the maximum"
// test on doubles would let 9223372036854775808.0 through. The minimum, -2^63, is exact as a
// double and is accepted.
TEST(JsonReaderTest, IntegersMustFitTheirField)
{
    const std::vector<FitCase> cases = {
        { "2147483647", true, true },
        { "-2147483648", true, true },
        { "2147483648", false, true },
        { "-2147483649", false, true },
        { "9223372036854775807", false, true },
        { "-9223372036854775808", false, true },
        { "9223372036854775808", false, false }, // unsigned in the parser
        { "18446744073709551615", false, false },
        { "30.0", true, true },
        { "3e1", true, true },
        { "-0.0", true, true },
        { "2147483648.0", false, true },
        { "9223372036854775808.0", false, false }, // 2^63
        { "-9223372036854775808.0", false, true },
        { "1e300", false, false },
        { "0.5", false, false },
        { "\"1\"", false, false },
        { "true", false, false },
    };
    for (const FitCase& row : cases) {
        SCOPED_TRACE(row.json);
        const nlohmann::json value = nlohmann::json::parse(row.json);
        if (row.fitsInt) {
            EXPECT_NO_THROW(JsonReader::intValue(value, "value"));
        } else {
            EXPECT_THROW(JsonReader::intValue(value, "value"), JsonReadError);
        }
        if (row.fitsInt64) {
            EXPECT_NO_THROW(JsonReader::int64Value(value, "value"));
        } else {
            EXPECT_THROW(JsonReader::int64Value(value, "value"), JsonReadError);
        }
    }
    // The table only shows that nothing is thrown, so these two checks make sure the value itself
    // survives, at the lower limit and from exponent notation.
    EXPECT_EQ(JsonReader::int64Value(nlohmann::json::parse("-9223372036854775808"), "v"),
        std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(JsonReader::intValue(nlohmann::json::parse("3e1"), "v"), 30);
}

TEST(JsonReaderTest, ParseTurnsBadInputIntoOurError)
{
    // Covers empty and cut-off text, a trailing comma, text after the value, a byte that is not
    // valid UTF-8 and single quotes. The parser's own exception type must not reach the caller.
    for (const char* bad : { "", "{", "{\"a\":}", "[1,]", "nul", "{\"a\":1} x", "\"\xFF\"", "{'a':1}" }) {
        EXPECT_THROW(JsonReader::parse(std::string_view(bad)), JsonReadError) << bad;
    }
    EXPECT_EQ(JsonReader::parseBytes(QByteArray(R"({"a":[1,{"b":null}]})")),
        nlohmann::json::parse(R"({"a":[1,{"b":null}]})"));
}

TEST(JsonReaderTest, ParseCapsTheNestingDepth)
{
    // Alternates arrays and objects so that both count towards the depth: 3 gives [{"k":[0]}]. The
    // closing loop runs backwards so that each bracket matches its opener.
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += i % 2 ? "{\"k\":" : "[";
        }
        text += "0";
        for (int i = depth - 1; i >= 0; --i) {
            text += i % 2 ? "}" : "]";
        }
        return text;
    };
    // The cap is inclusive: a text exactly as deep as the limit parses, and one more level is
    // refused.
    EXPECT_NO_THROW(JsonReader::parse(nested(JsonReader::defaultMaxDepth)));
    EXPECT_THROW(JsonReader::parse(nested(JsonReader::defaultMaxDepth + 1)), JsonReadError);
    // Far beyond the cap: refused early rather than built.
    EXPECT_THROW(JsonReader::parse(std::string(1'000'000, '[')), JsonReadError);
    EXPECT_NO_THROW(JsonReader::parse(nested(3), 3));
    EXPECT_THROW(JsonReader::parse(nested(4), 3), JsonReadError);
    // An empty inner array already counts as a second level, while the siblings in the next text
    // add none.
    EXPECT_THROW(JsonReader::parse("[[]]", 1), JsonReadError);
    EXPECT_NO_THROW(JsonReader::parse("[1,2,[3]]", 2));
}

} // namespace
} // namespace plim
