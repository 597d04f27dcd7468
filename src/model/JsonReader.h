#pragma once

#include "model/Error.h"
#include "model/RawEnum.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plim {

// A JSON text or record that does not read: malformed text, nesting beyond the cap, a required
// member missing, or a member of the wrong type.
class JsonReadError : public Error {
public:
    using Error::Error;
};

// Reads the members of one JSON object by the rules every record reader of the program shares:
// members it is not asked about are ignored, a null member counts as absent, and a required member
// that is missing or any member of the wrong type (an enumeration text that names no case
// included) throws JsonReadError, so the whole record fails. An integer "fits" when the number is
// whole and within the target type (30 and 30.0 read as 30; 2^31 does not read as an int).
//
// The reader refers to the object it was given and must not outlive it. Pure; any thread.
class JsonReader {
public:
    static constexpr int defaultMaxDepth = 256;

    // Parses a JSON text into a value; throws JsonReadError on malformed text (invalid UTF-8
    // included) or when arrays and objects nest deeper than `maxDepth`, so later recursive readers
    // never see an unbounded document.
    static nlohmann::json parse(std::string_view text, int maxDepth = defaultMaxDepth);
    static nlohmann::json parseBytes(const QByteArray& text, int maxDepth = defaultMaxDepth);

    // Whether `text` is one JSON value, white space around it allowed, by the grammar alone:
    // numbers of any magnitude and any \u escape pass (parse refuses 1e400 and a lone surrogate),
    // invalid UTF-8 and nesting deeper than `maxDepth` do not. Text that passes can be written
    // back into a JSON file as it stands. Linear in the text; never recurses deeper than maxDepth.
    static bool isWellFormed(std::string_view text, int maxDepth = defaultMaxDepth);
    // The deepest nesting of arrays and objects in `text`, counting brackets outside strings
    // only: what a parse would reach, found without parsing.
    static int nestingDepth(std::string_view text);

    // Throws JsonReadError when `object` is not an object. `recordName` only labels error messages.
    explicit JsonReader(const nlohmann::json& object, std::string_view recordName = {});

    const nlohmann::json& json() const { return *m_object; }

    // The member, or nullptr when it is absent or null.
    const nlohmann::json* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }

    QString requiredString(std::string_view key) const;
    std::optional<QString> optionalString(std::string_view key) const;
    bool requiredBool(std::string_view key) const;
    std::optional<bool> optionalBool(std::string_view key) const;
    int requiredInt(std::string_view key) const;
    std::optional<int> optionalInt(std::string_view key) const;
    std::int64_t requiredInt64(std::string_view key) const;
    std::optional<std::int64_t> optionalInt64(std::string_view key) const;
    // Any finite JSON number.
    double requiredDouble(std::string_view key) const;
    std::optional<double> optionalDouble(std::string_view key) const;
    // An array of strings only.
    QStringList requiredStringList(std::string_view key) const;
    std::optional<QStringList> optionalStringList(std::string_view key) const;
    // The member itself, checked to be an array; read its elements with the value converters below.
    const nlohmann::json& requiredArray(std::string_view key) const;
    const nlohmann::json* optionalArray(std::string_view key) const;
    JsonReader requiredObject(std::string_view key) const;
    std::optional<JsonReader> optionalObject(std::string_view key) const;

    template <typename E> E requiredEnum(std::string_view key) const
    {
        return enumValue<E>(required(key), label(key));
    }

    template <typename E> std::optional<E> optionalEnum(std::string_view key) const
    {
        const nlohmann::json* member = find(key);
        if (member == nullptr) {
            return std::nullopt;
        }
        return enumValue<E>(*member, label(key));
    }

    // Value converters for array elements and top-level values; `what` names the value in the
    // error message. They throw JsonReadError on a value of the wrong type (null included).
    static QString stringValue(const nlohmann::json& value, std::string_view what);
    static bool boolValue(const nlohmann::json& value, std::string_view what);
    static int intValue(const nlohmann::json& value, std::string_view what);
    static std::int64_t int64Value(const nlohmann::json& value, std::string_view what);
    static double doubleValue(const nlohmann::json& value, std::string_view what);
    static QStringList stringListValue(const nlohmann::json& value, std::string_view what);

    template <typename E> static E enumValue(const nlohmann::json& value, std::string_view what)
    {
        const QString raw = stringValue(value, what);
        if (const std::optional<E> item = fromRaw<E>(raw)) {
            return *item;
        }
        throw JsonReadError(QString::fromUtf8(what.data(), qsizetype(what.size()))
            + QStringLiteral(": no case named \"") + raw + QStringLiteral("\""));
    }

private:
    const nlohmann::json& required(std::string_view key) const;
    std::string label(std::string_view key) const;

    const nlohmann::json* m_object;
    std::string m_recordName;
};

} // namespace plim
