/*
 * Turns JSON text into typed values and reports mismatches as a JsonReadError that names the
 * member. Text goes through parse, which limits nesting; a JsonReader is then laid over an object
 * of the result, and its required and optional methods look a member up, label it for messages and
 * hand it to a static converter. Nested objects get readers of their own that carry the path so
 * far. A reader keeps only a pointer to the parsed value, so that value must outlive it.
 * isWellFormed and nestingDepth work on the raw text and build no value.
 */
#include "model/JsonReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace plim {

namespace {

// Passes the length along, since a string_view need not end in a zero byte.
QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Marked noreturn so that callers can go straight on to their conversion without a return on the
// failing branch.
[[noreturn]] void wrongType(std::string_view what, const char* expected)
{
    throw JsonReadError(text(what) + QStringLiteral(": expected ") + QString::fromLatin1(expected));
}

// A whole number within [min, max]; JSON integers and whole floats alike.
template <typename Integer> Integer integerValue(const nlohmann::json& value, std::string_view what)
{
    constexpr auto min = std::numeric_limits<Integer>::min();
    constexpr auto max = std::numeric_limits<Integer>::max();
    // The library's is_number_integer is true for unsigned numbers too, and its parser stores
    // non-negative integers as unsigned: -5 comes through here, 5 through the next branch.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto number = value.get<std::int64_t>();
        if (number >= min && number <= max) {
            return static_cast<Integer>(number);
        }
    } else if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(max)) {
            return static_cast<Integer>(number);
        }
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        // -2^63 and 2^63 are exact doubles; max + 1 is the first value that does not fit.
        const double upper = static_cast<double>(max) + 1.0;
        // The range is tested before the cast because converting a double that does not fit is
        // undefined. As an int, 3.0 gives 3, while 3.5 and 2147483648.0 fall through to the error
        // below.
        if (std::isfinite(number) && number == std::trunc(number) && number >= static_cast<double>(min)
            && number < upper) {
            return static_cast<Integer>(number);
        }
    } else {
        wrongType(what, "an integer");
    }
    throw JsonReadError(text(what) + QStringLiteral(": number does not fit"));
}

// A recursive-descent check of the JSON grammar; `depth` bounds the recursion.
class GrammarCheck {
public:
    // The check only views the text, which must stay alive while it runs. m_at is the one cursor
    // all the methods advance; after a false result it is not wound back, so the whole check must
    // end there.
    GrammarCheck(std::string_view text, int maxDepth)
        : m_text(text)
        , m_maxDepth(maxDepth)
    {
    }

    bool wholeText()
    {
        skipSpace();
        if (!value(0)) {
            return false;
        }
        skipSpace();
        // Anything left after the one value fails, so "1 2" is rejected.
        return m_at == m_text.size();
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    // The zero byte returned at the end matches no token, which lets callers test the next
    // character without a bounds check of their own.
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++m_at;
        }
    }

    bool literal(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word) {
            return false;
        }
        m_at += word.size();
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool digits()
    {
        const std::size_t start = m_at;
        while (isDigit(peek())) {
            ++m_at;
        }
        return m_at > start;
    }

    // A leading zero is taken alone, so for "01" this returns true after the 0 and the caller
    // rejects the leftover 1. A point or an exponent must be followed by at least one digit: "1."
    // and "1e+" fail.
    bool number()
    {
        if (peek() == '-') {
            ++m_at;
        }
        if (peek() == '0') {
            ++m_at;
        } else if (!digits()) {
            return false;
        }
        if (peek() == '.') {
            ++m_at;
            if (!digits()) {
                return false;
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_at;
            if (peek() == '+' || peek() == '-') {
                ++m_at;
            }
            if (!digits()) {
                return false;
            }
        }
        return true;
    }

    // The caller has already seen the opening quote. Running out of text before the closing one
    // fails, as does a raw control character below 0x20.
    bool string()
    {
        ++m_at; // the opening quote
        while (!atEnd()) {
            const auto c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"') {
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            if (c != '\\') {
                continue;
            }
            // If the text ends after the backslash, this is a zero byte, which is not in the list
            // of escapes, so the string is rejected even though the cursor has moved past the end.
            const char escaped = peek();
            ++m_at;
            if (escaped == 'u') {
                for (int i = 0; i < 4; ++i, ++m_at) {
                    if (!std::isxdigit(static_cast<unsigned char>(peek()))) {
                        return false;
                    }
                }
            } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }

    // Reads an object or an array from its opening bracket on; keyed asks for a quoted name and a
    // colon before each value. It calls value for each element, which may call back here one level
    // deeper.
    bool members(int depth, char close, bool keyed)
    {
        // The outermost container has depth 0, so a limit of 1 accepts [1] and rejects [[1]], the
        // same count as in parse.
        if (depth >= m_maxDepth) {
            return false;
        }
        ++m_at;
        skipSpace();
        if (peek() == close) {
            ++m_at;
            return true;
        }
        for (;;) {
            if (keyed) {
                if (peek() != '"' || !string()) {
                    return false;
                }
                skipSpace();
                if (peek() != ':') {
                    return false;
                }
                ++m_at;
                skipSpace();
            }
            if (!value(depth + 1)) {
                return false;
            }
            skipSpace();
            if (peek() == close) {
                ++m_at;
                return true;
            }
            if (peek() != ',') {
                return false;
            }
            // After a comma the loop demands another member, so a trailing comma as in [1,] fails.
            ++m_at;
            skipSpace();
        }
    }

    bool value(int depth)
    {
        switch (peek()) {
        case '{':
            return members(depth, '}', true);
        case '[':
            return members(depth, ']', false);
        case '"':
            return string();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        // The end of the text lands here too and fails for want of a digit.
        default:
            return number();
        }
    }

    std::string_view m_text;
    int m_maxDepth;
    std::size_t m_at = 0;
};

} // namespace

bool JsonReader::isWellFormed(std::string_view text, int maxDepth)
{
    // The grammar check goes byte by byte and accepts bytes from 0x80 up inside strings, so the
    // encoding has to be tested separately.
    return QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8()
        && GrammarCheck(text, maxDepth).wholeText();
}

// Counts brackets in one loop without recursion, so deep input cannot exhaust the stack. Brackets
// inside strings are ignored: [{"a":"]"}] gives 2. It does not check that brackets pair up, and a
// surplus closing one leaves the depth at 0.
int JsonReader::nestingDepth(std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that an escaped quote does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

nlohmann::json JsonReader::parse(std::string_view input, int maxDepth)
{
    // The callback sees the depth of the enclosing containers when a new one opens.
    const auto limitDepth = [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // With a limit of 2, [[1]] parses and [[[1]]] throws as its third bracket opens, before
        // the deeper content is read.
        if ((event == nlohmann::json::parse_event_t::object_start
                || event == nlohmann::json::parse_event_t::array_start)
            && depth >= maxDepth) {
            throw JsonReadError(QStringLiteral("JSON nests deeper than %1 levels").arg(maxDepth));
        }
        return true;
    };
    // Turns the library's own exceptions into JsonReadError, so callers need not catch the
    // library's types.
    try {
        return nlohmann::json::parse(input.begin(), input.end(), limitDepth);
    } catch (const nlohmann::json::exception& error) {
        throw JsonReadError(QStringLiteral("malformed JSON: ") + QString::fromUtf8(error.what()));
    }
}

nlohmann::json JsonReader::parseBytes(const QByteArray& input, int maxDepth)
{
    return parse(std::string_view(input.constData(), std::size_t(input.size())), maxDepth);
}

// Stores the address of the object and does not copy it. The type check here is what lets find
// look up members without testing again.
JsonReader::JsonReader(const nlohmann::json& object, std::string_view recordName)
    : m_object(&object)
    , m_recordName(recordName)
{
    if (!object.is_object()) {
        wrongType(recordName.empty() ? std::string_view("JSON record") : recordName, "an object");
    }
}

// Treats a null member like an absent one, so optional readers give none for both and required
// ones report both as missing. The pointer leads into the parsed value and is good only as long as
// that value is unchanged.
const nlohmann::json* JsonReader::find(std::string_view key) const
{
    const auto it = m_object->find(std::string(key));
    if (it == m_object->end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

const nlohmann::json& JsonReader::required(std::string_view key) const
{
    if (const nlohmann::json* member = find(key)) {
        return *member;
    }
    throw JsonReadError(text(label(key)) + QStringLiteral(": missing"));
}

// For the record clip and the key id this gives clip."id"; without a record name, just "id".
std::string JsonReader::label(std::string_view key) const
{
    std::string out;
    if (!m_recordName.empty()) {
        out = m_recordName + '.';
    }
    out += '"';
    out += key;
    out += '"';
    return out;
}

QString JsonReader::stringValue(const nlohmann::json& value, std::string_view what)
{
    if (!value.is_string()) {
        wrongType(what, "a string");
    }
    return text(value.get_ref<const std::string&>());
}

bool JsonReader::boolValue(const nlohmann::json& value, std::string_view what)
{
    if (!value.is_boolean()) {
        wrongType(what, "a boolean");
    }
    return value.get<bool>();
}

int JsonReader::intValue(const nlohmann::json& value, std::string_view what)
{
    return integerValue<int>(value, what);
}

std::int64_t JsonReader::int64Value(const nlohmann::json& value, std::string_view what)
{
    return integerValue<std::int64_t>(value, what);
}

// Integers are accepted as well, so 3 reads as 3.0.
double JsonReader::doubleValue(const nlohmann::json& value, std::string_view what)
{
    if (!value.is_number()) {
        wrongType(what, "a number");
    }
    const double number = value.get<double>();
    if (!std::isfinite(number)) {
        wrongType(what, "a finite number");
    }
    return number;
}

// One element of the wrong type fails the whole list, and the message names the list, not the
// position. A null element is an error here, because only find treats null as absent.
QStringList JsonReader::stringListValue(const nlohmann::json& value, std::string_view what)
{
    if (!value.is_array()) {
        wrongType(what, "an array of strings");
    }
    QStringList out;
    out.reserve(qsizetype(value.size()));
    for (const auto& element : value) {
        out.append(stringValue(element, what));
    }
    return out;
}

QString JsonReader::requiredString(std::string_view key) const
{
    return stringValue(required(key), label(key));
}

// Optional covers absence only: a member that is present with the wrong type still throws, here
// and in the other optional readers.
std::optional<QString> JsonReader::optionalString(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    return member ? std::optional(stringValue(*member, label(key))) : std::nullopt;
}

bool JsonReader::requiredBool(std::string_view key) const
{
    return boolValue(required(key), label(key));
}

std::optional<bool> JsonReader::optionalBool(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    return member ? std::optional(boolValue(*member, label(key))) : std::nullopt;
}

int JsonReader::requiredInt(std::string_view key) const
{
    return intValue(required(key), label(key));
}

std::optional<int> JsonReader::optionalInt(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    return member ? std::optional(intValue(*member, label(key))) : std::nullopt;
}

std::int64_t JsonReader::requiredInt64(std::string_view key) const
{
    return int64Value(required(key), label(key));
}

std::optional<std::int64_t> JsonReader::optionalInt64(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    return member ? std::optional(int64Value(*member, label(key))) : std::nullopt;
}

double JsonReader::requiredDouble(std::string_view key) const
{
    return doubleValue(required(key), label(key));
}

std::optional<double> JsonReader::optionalDouble(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    return member ? std::optional(doubleValue(*member, label(key))) : std::nullopt;
}

QStringList JsonReader::requiredStringList(std::string_view key) const
{
    return stringListValue(required(key), label(key));
}

std::optional<QStringList> JsonReader::optionalStringList(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    return member ? std::optional(stringListValue(*member, label(key))) : std::nullopt;
}

// Returns a reference into the parsed value, with the elements unchecked; the caller converts
// them.
const nlohmann::json& JsonReader::requiredArray(std::string_view key) const
{
    const nlohmann::json& member = required(key);
    if (!member.is_array()) {
        wrongType(label(key), "an array");
    }
    return member;
}

const nlohmann::json* JsonReader::optionalArray(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    if (member != nullptr && !member->is_array()) {
        wrongType(label(key), "an array");
    }
    return member;
}

// The label becomes the new reader's record name, so paths grow with nesting: words inside stats
// of clip is reported as clip."stats"."words". The constructor rejects a member that is not an
// object.
JsonReader JsonReader::requiredObject(std::string_view key) const
{
    return JsonReader(required(key), label(key));
}

std::optional<JsonReader> JsonReader::optionalObject(std::string_view key) const
{
    const nlohmann::json* member = find(key);
    return member ? std::optional(JsonReader(*member, label(key))) : std::nullopt;
}

} // namespace plim
