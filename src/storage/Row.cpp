/*
 * Looks a column up by name and converts its value, turning a mismatch into a DatabaseError that
 * names the column. The named getters pair value() with a static reader, and the required readers
 * are built on the optional ones, which tell NULL apart from a wrong type. The column names sit
 * behind a shared pointer, so many rows can use one list; position i in that list belongs to
 * position i in the values.
 */
#include "storage/Row.h"

#include "storage/DatabaseError.h"

#include <limits>

namespace plim {

namespace {

[[noreturn]] void wrongValue(QStringView name, const char* expected)
{
    throw DatabaseError::misuse(
        QStringLiteral("column %1 does not hold %2").arg(name.toString(), QString::fromLatin1(expected)));
}

// Passes none through and throws rather than cut a number short: 2147483648 is refused, where a
// bare cast would make it negative.
std::optional<int> narrowed(QStringView name, std::optional<std::int64_t> value)
{
    if (!value) {
        return std::nullopt;
    }
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        wrongValue(name, "a 32-bit integer");
    }
    return int(*value);
}

} // namespace

// Both vectors must have the same length, because value() finds an index in the names and uses it
// in the values. The pointer must not be null.
Row::Row(std::shared_ptr<const std::vector<QString>> columnNames, std::vector<DatabaseValue> values)
    : m_columnNames(std::move(columnNames))
    , m_values(std::move(values))
{
}

bool Row::hasColumn(QStringView name) const
{
    for (const QString& column : *m_columnNames) {
        if (column == name) {
            return true;
        }
    }
    return false;
}

// Scans from the left and compares case-sensitively, so "ID" does not find a column called "id".
const DatabaseValue& Row::value(QStringView name) const
{
    for (std::size_t i = 0; i < m_columnNames->size(); ++i) {
        if ((*m_columnNames)[i] == name) {
            return m_values[i];
        }
    }
    throw DatabaseError::misuse(QStringLiteral("no column named %1").arg(name.toString()));
}

const DatabaseValue& Row::value(qsizetype index) const
{
    if (index < 0 || index >= columnCount()) {
        throw DatabaseError::misuse(QStringLiteral("no column at index %1").arg(index));
    }
    return m_values[std::size_t(index)];
}

std::int64_t Row::int64(QStringView name) const
{
    return int64Of(name, value(name));
}

std::optional<std::int64_t> Row::optionalInt64(QStringView name) const
{
    return optionalInt64Of(name, value(name));
}

int Row::integer(QStringView name) const
{
    // The dereference holds because int64() has already thrown for NULL, so narrowed() gets a
    // number and returns one.
    return *narrowed(name, int64(name));
}

std::optional<int> Row::optionalInteger(QStringView name) const
{
    return narrowed(name, optionalInt64(name));
}

QString Row::text(QStringView name) const
{
    return textOf(name, value(name));
}

std::optional<QString> Row::optionalText(QStringView name) const
{
    return optionalTextOf(name, value(name));
}

bool Row::boolean(QStringView name) const
{
    return booleanOf(name, value(name));
}

std::int64_t Row::int64Of(QStringView name, const DatabaseValue& value)
{
    const auto result = optionalInt64Of(name, value);
    if (!result) {
        wrongValue(name, "an integer");
    }
    return *result;
}

std::optional<std::int64_t> Row::optionalInt64Of(QStringView name, const DatabaseValue& value)
{
    if (value.isNull()) {
        return std::nullopt;
    }
    const auto result = value.toInt64();
    if (!result) {
        wrongValue(name, "an integer");
    }
    return result;
}

QString Row::textOf(QStringView name, const DatabaseValue& value)
{
    auto result = optionalTextOf(name, value);
    if (!result) {
        wrongValue(name, "a text");
    }
    return std::move(*result);
}

std::optional<QString> Row::optionalTextOf(QStringView name, const DatabaseValue& value)
{
    if (value.isNull()) {
        return std::nullopt;
    }
    auto result = value.toText();
    if (!result) {
        wrongValue(name, "a text");
    }
    return result;
}

bool Row::booleanOf(QStringView name, const DatabaseValue& value)
{
    return int64Of(name, value) != 0;
}

bool Row::operator==(const Row& other) const
{
    // Names are compared by content, not by pointer, so rows from two separate queries can be
    // equal.
    return *m_columnNames == *other.m_columnNames && m_values == other.m_values;
}

} // namespace plim
