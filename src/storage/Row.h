#pragma once

#include "storage/DatabaseValue.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace plim {

// One fetched row, read by column name (the name a query gives the column, or its alias).
// The row owns copies of its values, so it stays valid after the read that fetched it.
//
// The typed getters throw DatabaseError when the row has no such column, when a required value
// is NULL, or when the value has another type; the optional getters answer none for NULL.
class Row {
public:
    Row(std::shared_ptr<const std::vector<QString>> columnNames, std::vector<DatabaseValue> values);

    qsizetype columnCount() const { return qsizetype(m_values.size()); }
    const std::vector<QString>& columnNames() const { return *m_columnNames; }
    bool hasColumn(QStringView name) const;

    // The first column of that name.
    const DatabaseValue& value(QStringView name) const;
    const DatabaseValue& value(qsizetype index) const;

    std::int64_t int64(QStringView name) const;
    std::optional<std::int64_t> optionalInt64(QStringView name) const;
    int integer(QStringView name) const; // throws when the value does not fit an int
    std::optional<int> optionalInteger(QStringView name) const;
    QString text(QStringView name) const;
    std::optional<QString> optionalText(QStringView name) const;
    // Any non-zero integer is true.
    bool boolean(QStringView name) const;

    bool operator==(const Row& other) const;

    // The getters' reading of one value of the column `name` (named in their errors), for
    // readers that hold values without building a Row.
    static std::int64_t int64Of(QStringView name, const DatabaseValue& value);
    static std::optional<std::int64_t> optionalInt64Of(QStringView name, const DatabaseValue& value);
    static QString textOf(QStringView name, const DatabaseValue& value);
    static std::optional<QString> optionalTextOf(QStringView name, const DatabaseValue& value);
    static bool booleanOf(QStringView name, const DatabaseValue& value);

private:
    std::shared_ptr<const std::vector<QString>> m_columnNames;
    std::vector<DatabaseValue> m_values;
};

} // namespace plim
