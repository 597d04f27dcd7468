/*
 * Turns a JSON tree into text with one recursive writer. The public overloads all end in
 * writeJson, which runs a Writer over a local string. Writer::value picks a method by the value's
 * type, and array and object call value again for what they hold. Everything appends to that one
 * string in document order, while the format is only read. A value that cannot be expressed throws
 * where it is met, so the caller gets a whole text or none.
 */
#include "model/JsonWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace plim {

namespace {

// Every byte sequence the writer copies into the output must be well-formed UTF-8, or the file
// would not read back.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    const auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    while (i < text.size()) {
        const unsigned char lead = byteAt(i);
        std::size_t length = 0;
        char32_t scalar = 0;
        // The lead byte fixes the sequence length and gives the top bits of the scalar. 0x80 to
        // 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms, and 0xF5
        // upwards would exceed U+10FFFF, so none of them may lead.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            scalar = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            scalar = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            scalar = lead & 0x07;
        } else {
            return false;
        }
        // Checked before the loop below, which would otherwise read past the end of a truncated
        // sequence.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char continuation = byteAt(i + k);
            if ((continuation & 0xC0) != 0x80) {
                return false;
            }
            scalar = (scalar << 6) | (continuation & 0x3F);
        }
        // The bit pattern alone admits bad scalars: E0 80 80 decodes to 0 and is overlong, ED A0
        // 80 gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000. Two-byte forms need no
        // overlong test, as leads start at 0xC2.
        const bool overlong = (length == 3 && scalar < 0x800) || (length == 4 && scalar < 0x10000);
        const bool surrogate = scalar >= 0xD800 && scalar <= 0xDFFF;
        if (overlong || surrogate || scalar > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

template <typename Json> class Writer {
public:
    Writer(const JsonFormat& format, std::string& out)
        : m_format(format)
        , m_out(out)
    {
    }

    // `depth` is the number of containers around the value; it only sets the indentation of the
    // pretty layout.
    void value(const Json& json, int depth)
    {
        switch (json.type()) {
        case nlohmann::json::value_t::null:
            m_out += "null";
            return;
        case nlohmann::json::value_t::boolean:
            m_out += json.template get<bool>() ? "true" : "false";
            return;
        case nlohmann::json::value_t::number_integer:
            integer(json.template get<std::int64_t>());
            return;
        case nlohmann::json::value_t::number_unsigned:
            integer(json.template get<std::uint64_t>());
            return;
        case nlohmann::json::value_t::number_float:
            floating(json.template get<double>());
            return;
        case nlohmann::json::value_t::string:
            string(json.template get_ref<const typename Json::string_t&>());
            return;
        case nlohmann::json::value_t::array:
            array(json, depth);
            return;
        case nlohmann::json::value_t::object:
            object(json, depth);
            return;
        case nlohmann::json::value_t::binary:
            throw JsonWriteError(QStringLiteral("JSON cannot hold binary data"));
        // Leaves the switch for the throw below, so each type either writes something and returns
        // or throws.
        case nlohmann::json::value_t::discarded:
            break;
        }
        throw JsonWriteError(QStringLiteral("JSON value of no writable type"));
    }

private:
    bool pretty() const { return m_format.layout == JsonLayout::pretty; }

    void newline(int depth)
    {
        m_out += '\n';
        m_out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    template <typename Integer> void integer(Integer number)
    {
        // The longest 64-bit integers, such as -9223372036854775808, take 20 characters, so the
        // conversion cannot run out of room and its error code is not checked.
        std::array<char, 24> buffer {};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
        m_out.append(buffer.data(), result.ptr);
    }

    void floating(double number)
    {
        if (!std::isfinite(number)) {
            throw JsonWriteError(QStringLiteral("JSON cannot hold a NaN or infinite number"));
        }
        // Up to this bound the cast to int64_t is exact and in range, so 3.0 is written as 3.
        // Larger whole numbers take the shortest form further down, so 1e300 becomes 1e+300.
        constexpr double exactIntegerLimit = 9007199254740992.0; // 2^53
        if (number == std::trunc(number) && std::abs(number) <= exactIntegerLimit) {
            // Negative zero equals 0 and the integer cast would drop its sign, so it is written by
            // hand.
            if (number == 0 && std::signbit(number)) {
                m_out += "-0";
            } else {
                integer(static_cast<std::int64_t>(number));
            }
            return;
        }
        // Without a precision argument to_chars gives the shortest text that reads back to the
        // same double, at most 24 characters.
        std::array<char, 32> buffer {};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
        m_out.append(buffer.data(), result.ptr);
    }

    void string(std::string_view text)
    {
        if (!isValidUtf8(text)) {
            throw JsonWriteError(QStringLiteral("JSON string is not valid UTF-8"));
        }
        static constexpr char hexDigits[] = "0123456789abcdef";
        m_out += '"';
        for (const char c : text) {
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '/':
                m_out += m_format.slashes == JsonSlashes::escaped ? "\\/" : "/";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    const auto byte = static_cast<unsigned char>(c);
                    m_out += "\\u00";
                    m_out += hexDigits[byte >> 4];
                    m_out += hexDigits[byte & 0x0F];
                } else {
                    m_out += c;
                }
            }
        }
        m_out += '"';
    }

    void array(const Json& json, int depth)
    {
        if (json.empty()) {
            m_out += "[]";
            return;
        }
        m_out += '[';
        bool first = true;
        for (const auto& element : json) {
            if (!first) {
                m_out += ',';
            }
            first = false;
            // Elements sit one level deeper than the brackets. For {"a":[1]} at depth 0 the key is
            // indented by two spaces, the 1 by four, the closing ] by two and the closing } by
            // none.
            if (pretty()) {
                newline(depth + 1);
            }
            value(element, depth + 1);
        }
        if (pretty()) {
            newline(depth);
        }
        m_out += ']';
    }

    void object(const Json& json, int depth)
    {
        if (json.empty()) {
            m_out += "{}";
            return;
        }
        using Member = std::pair<const typename Json::string_t*, const Json*>;
        // Holds pointers into `json`, so sorting moves no keys or values; they stay valid because
        // the tree is const and not changed during the write.
        std::vector<Member> members;
        members.reserve(json.size());
        for (auto it = json.begin(); it != json.end(); ++it) {
            members.emplace_back(&it.key(), &it.value());
        }
        // Runs for each object reached by the recursion, so nested objects are sorted too. Arrays
        // keep their order.
        if (m_format.keyOrder == JsonKeyOrder::sorted) {
            // std::string compares as unsigned bytes, which is UTF-8 byte order.
            std::sort(members.begin(), members.end(),
                [](const Member& a, const Member& b) { return *a.first < *b.first; });
        }
        m_out += '{';
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first) {
                m_out += ',';
            }
            first = false;
            if (pretty()) {
                newline(depth + 1);
            }
            // Keys pass through the same validation and escaping as string values, so a key with
            // invalid UTF-8 also throws.
            string(*key);
            m_out += pretty() ? " : " : ":";
            value(*member, depth + 1);
        }
        if (pretty()) {
            newline(depth);
        }
        m_out += '}';
    }

    // Both are references: the format and the output string must outlive the Writer, which
    // writeJson ensures by using it as a temporary.
    const JsonFormat& m_format;
    std::string& m_out;
};

template <typename Json> std::string writeJson(const Json& value, const JsonFormat& format)
{
    std::string out;
    Writer<Json>(format, out).value(value, 0);
    return out;
}

} // namespace

std::string JsonWriter::write(const nlohmann::ordered_json& value, const JsonFormat& format)
{
    return writeJson(value, format);
}

std::string JsonWriter::write(const nlohmann::json& value, const JsonFormat& format)
{
    return writeJson(value, format);
}

QByteArray JsonWriter::writeBytes(const nlohmann::ordered_json& value, const JsonFormat& format)
{
    const std::string text = write(value, format);
    // Copies the characters, so the result does not depend on the local string.
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray JsonWriter::writeBytes(const nlohmann::json& value, const JsonFormat& format)
{
    const std::string text = write(value, format);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace plim
