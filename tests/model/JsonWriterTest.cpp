/*
 * Checks the exact text produced for JSON values under different layouts, key orders and slash
 * styles. Tables pair a value with its expected output, byte for byte, so a change in spacing or
 * number form shows up as a failure. Other tests cover string escaping, values that must be
 * refused, and the byte-array variant, which has to agree with the string one. Inputs are mostly
 * ordered_json, which keeps keys in insertion order; a plain nlohmann::json would have sorted them
 * before the writer saw them.
 */
#include "model/JsonWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace plim {
namespace {

using nlohmann::ordered_json;

// The fields are positional: layout, key order, slashes. The compact formats differ from their
// neighbours in one field each, which ties a failing row to a single setting.
constexpr JsonFormat compact { JsonLayout::compact, JsonKeyOrder::declared, JsonSlashes::escaped };
constexpr JsonFormat compactPlain { JsonLayout::compact, JsonKeyOrder::declared, JsonSlashes::plain };
constexpr JsonFormat compactSorted { JsonLayout::compact, JsonKeyOrder::sorted, JsonSlashes::plain };
constexpr JsonFormat pretty { JsonLayout::pretty, JsonKeyOrder::declared, JsonSlashes::escaped };
constexpr JsonFormat prettySorted { JsonLayout::pretty, JsonKeyOrder::sorted, JsonSlashes::plain };

// Keys are inserted out of alphabetical order at both levels, b before a and z before a, so
// declared and sorted output differ in the nested object too. The slash, the null and the empty
// containers each exercise a separate formatting rule.
ordered_json sample()
{
    ordered_json inner = ordered_json::object();
    inner["z"] = "last/first";
    inner["a"] = ordered_json::array({ 1, 2.5, nullptr });
    ordered_json json = ordered_json::object();
    json["b"] = 1;
    json["a"] = inner;
    json["empty"] = ordered_json::object();
    json["none"] = ordered_json::array();
    json["flag"] = true;
    return json;
}

// The value is an ordered_json so that the declared order survives being stored in the table.
struct GoldenCase {
    const char* name;
    ordered_json value;
    JsonFormat format;
    std::string expected;
};

TEST(JsonWriterTest, GoldenForms)
{
    // Pretty output indents by two spaces, puts a space on both sides of the colon and ends
    // without a newline. Empty containers stay on one line as {} or [], even when nested. Sorting
    // reorders object keys only; array elements keep their places.
    const std::vector<GoldenCase> cases = {
        { "compact, declared order, escaped slashes", sample(), compact,
            R"({"b":1,"a":{"z":"last\/first","a":[1,2.5,null]},"empty":{},"none":[],"flag":true})" },
        { "compact, plain slashes", sample(), compactPlain,
            R"({"b":1,"a":{"z":"last/first","a":[1,2.5,null]},"empty":{},"none":[],"flag":true})" },
        { "compact, sorted keys at every level", sample(), compactSorted,
            R"({"a":{"a":[1,2.5,null],"z":"last/first"},"b":1,"empty":{},"flag":true,"none":[]})" },
        { "pretty, declared order", sample(), pretty,
            "{\n"
            "  \"b\" : 1,\n"
            "  \"a\" : {\n"
            "    \"z\" : \"last\\/first\",\n"
            "    \"a\" : [\n"
            "      1,\n"
            "      2.5,\n"
            "      null\n"
            "    ]\n"
            "  },\n"
            "  \"empty\" : {},\n"
            "  \"none\" : [],\n"
            "  \"flag\" : true\n"
            "}" },
        { "pretty, sorted", sample(), prettySorted,
            "{\n"
            "  \"a\" : {\n"
            "    \"a\" : [\n"
            "      1,\n"
            "      2.5,\n"
            "      null\n"
            "    ],\n"
            "    \"z\" : \"last/first\"\n"
            "  },\n"
            "  \"b\" : 1,\n"
            "  \"empty\" : {},\n"
            "  \"flag\" : true,\n"
            "  \"none\" : []\n"
            "}" },
        { "pretty array of arrays",
            ordered_json::array({ ordered_json::array({ 1 }), ordered_json::array() }), pretty,
            "[\n  [\n    1\n  ],\n  []\n]" },
        { "empty object, pretty", ordered_json::object(), pretty, "{}" },
        { "empty array, pretty", ordered_json::array(), pretty, "[]" },
        { "top-level string", "a/b", compact, R"("a\/b")" },
        { "top-level null", nullptr, pretty, "null" },
        { "false", false, compact, "false" },
    };
    for (const GoldenCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(JsonWriter::write(row.value, row.format), row.expected);
    }
}

TEST(JsonWriterTest, SortedKeysCompareByUtf8Bytes)
{
    // Comparison goes byte by byte: B (0x42) comes before a (0x61), and a key comes before longer
    // keys that start with it. In "a b" the space (0x20) is lower than the b of "ab", so it goes
    // first. The lead byte 0xC3 must count as unsigned, or é would sort before the ASCII keys.
    ordered_json json = ordered_json::object();
    json["\xC3\xA9"] = 1; // é sorts after every ASCII key
    json["b"] = 2;
    json["B"] = 3;
    json["a b"] = 4;
    json["ab"] = 5;
    json["a"] = 6;
    EXPECT_EQ(JsonWriter::write(json, compactSorted),
        "{\"B\":3,\"a\":6,\"a b\":4,\"ab\":5,\"b\":2,\"\xC3\xA9\":1}");
    // A sorted container's own order is byte order too.
    const nlohmann::json sortedContainer = json;
    EXPECT_EQ(JsonWriter::write(sortedContainer, compactPlain), JsonWriter::write(json, compactSorted));
}

struct NumberCase {
    ordered_json value;
    std::string expected;
};

TEST(JsonWriterTest, NumbersAreLocaleFreeAndShortest)
{
    // A whole double loses its decimal point, and negative zero keeps its sign. The form with
    // fewer characters wins, so 1e20 becomes 1e+20 while 2^53 is written out in 16 digits.
    // Integers keep all their digits, even above 2^53 where a double would round. The smallest
    // int64 is written as a subtraction because its positive counterpart does not fit the type.
    const std::vector<NumberCase> cases = {
        { 1.0, "1" },
        { -3.0, "-3" },
        { 0.0, "0" },
        { -0.0, "-0" },
        { 0.1, "0.1" },
        { 2.5, "2.5" },
        { -1234.5678, "-1234.5678" },
        { 1e300, "1e+300" },
        { 1.5e-7, "1.5e-07" },
        { 9007199254740992.0, "9007199254740992" }, // 2^53
        { -9007199254740992.0, "-9007199254740992" },
        { 1e20, "1e+20" },
        { std::numeric_limits<double>::denorm_min(), "5e-324" },
        { std::int64_t(9223372036854775807), "9223372036854775807" },
        { std::int64_t(-9223372036854775807 - 1), "-9223372036854775808" },
        { std::uint64_t(18446744073709551615u), "18446744073709551615" },
        { 2147483648, "2147483648" },
    };
    for (const NumberCase& row : cases) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(JsonWriter::write(row.value), row.expected);
    }
    // Each shortest form reads back to the same double.
    for (const double number : { 0.1, 1.0 / 3.0, 1e300, 123456.789e-20, 9007199254740993.0 * 4 }) {
        const std::string text = JsonWriter::write(ordered_json(number));
        // Uses exact equality, since EXPECT_DOUBLE_EQ would tolerate an error in the last digits,
        // which is just what a shortest form could get wrong.
        EXPECT_EQ(nlohmann::json::parse(text).get<double>(), number) << text;
    }
}

TEST(JsonWriterTest, StringEscapes)
{
    // Control characters with a short escape use it, and the others become four lower-case hex
    // digits. DEL (0x7F), the line separator U+2028 and the four-byte emoji pass through as raw
    // bytes, because JSON does not require them to be escaped.
    const ordered_json json
        = std::string("q\" b\\ \b\f\n\r\t \x01\x1f\x7f / \xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80");
    EXPECT_EQ(JsonWriter::write(json, compact),
        "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f\x7f \\/ \xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80\"");
    // The explicit length is needed: built from the literal alone, the string would end at the NUL
    // and be empty.
    EXPECT_EQ(JsonWriter::write(ordered_json(std::string("\0", 1))), "\"\\u0000\"");
    // Keys follow the same rules.
    ordered_json object = ordered_json::object();
    // A key holding both a slash and a newline shows that the slash setting changes only the
    // former; the newline is escaped under both formats.
    object["a/\n"] = 1;
    EXPECT_EQ(JsonWriter::write(object, compact), R"({"a\/\n":1})");
    EXPECT_EQ(JsonWriter::write(object, compactPlain), R"({"a/\n":1})");
}

TEST(JsonWriterTest, RefusesValuesJsonCannotHold)
{
    // The JSON library's own dump writes null for NaN and infinity, which would silently change
    // the data. The writer throws instead.
    EXPECT_THROW(JsonWriter::write(ordered_json(std::nan(""))), JsonWriteError);
    EXPECT_THROW(JsonWriter::write(ordered_json(std::numeric_limits<double>::infinity())), JsonWriteError);
    ordered_json nested = ordered_json::object();
    // Puts the bad number two levels down, so the check has to happen for nested values and not
    // only at the top.
    nested["deep"] = ordered_json::array({ -std::numeric_limits<double>::infinity() });
    EXPECT_THROW(JsonWriter::write(nested, pretty), JsonWriteError);
    EXPECT_THROW(JsonWriter::write(ordered_json::binary({ 1, 2 })), JsonWriteError);
    // Text that is not UTF-8 would make a file that does not read back.
    for (const char* bad : { "\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80" }) {
        // The samples are a byte that UTF-8 does not use, a lead byte cut short, an overlong
        // slash, an encoded surrogate, a code point above U+10FFFF and a stray continuation byte.
        EXPECT_THROW(JsonWriter::write(ordered_json(std::string(bad))), JsonWriteError) << bad;
    }
    // The error is one of the program's own.
    try {
        // Caught below as the base type Error, so callers can handle a write failure without
        // naming JsonWriteError.
        JsonWriter::write(ordered_json(std::nan("")));
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
}

TEST(JsonWriterTest, BytesAreTheSameText)
{
    const QByteArray bytes = JsonWriter::writeBytes(sample(), pretty);
    // Compares raw bytes, as neither type recodes its contents here.
    EXPECT_EQ(bytes.toStdString(), JsonWriter::write(sample(), pretty));
    // The inner braces are a key and value pair, which makes the result an object. It also shows
    // that the writer takes a plain nlohmann::json, and that é comes out as its two UTF-8 bytes
    // and not as an escape.
    EXPECT_EQ(
        JsonWriter::writeBytes(nlohmann::json { { "k", "\xC3\xA9" } }), QByteArray("{\"k\":\"\xC3\xA9\"}"));
}

} // namespace
} // namespace plim
