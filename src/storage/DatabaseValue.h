#pragma once

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace plim {

// One SQL value: NULL, a 64-bit integer, a real, a text or a blob. Built implicitly from the
// C++ types a statement argument usually has, so arguments read as `{clipID, path, std::nullopt}`;
// an absent optional becomes NULL.
class DatabaseValue {
public:
    enum class Type { null, integer, real, text, blob };

    DatabaseValue() = default;
    DatabaseValue(std::nullopt_t) { }
    template <std::integral T>
    requires(!std::same_as<T, bool>) DatabaseValue(T value)
        : m_storage(std::int64_t(value))
    {
    }
    // Stored as SQLite stores flags: 1 or 0.
    DatabaseValue(bool value)
        : m_storage(std::int64_t(value ? 1 : 0))
    {
    }
    DatabaseValue(double value)
        : m_storage(value)
    {
    }
    DatabaseValue(const QString& value)
        : m_storage(value)
    {
    }
    DatabaseValue(const char16_t* value)
        : m_storage(QString::fromUtf16(value))
    {
    }
    DatabaseValue(const QByteArray& value)
        : m_storage(value)
    {
    }
    template <typename T> DatabaseValue(const std::optional<T>& value)
    {
        if (value) {
            *this = DatabaseValue(*value);
        }
    }

    Type type() const { return Type(m_storage.index()); }
    bool isNull() const { return type() == Type::null; }

    // Conversions answer none for NULL and for a value of another type; an integral real is
    // taken as an integer, and a blob as UTF-8 text.
    std::optional<std::int64_t> toInt64() const;
    std::optional<double> toDouble() const;
    std::optional<QString> toText() const;
    std::optional<QByteArray> toBlob() const;

    bool operator==(const DatabaseValue&) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, QString, QByteArray> m_storage;
};

// Positional arguments of a statement, bound to its "?" placeholders in order.
using StatementArguments = std::vector<DatabaseValue>;

} // namespace plim
