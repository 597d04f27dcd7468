#pragma once

#include "storage/DatabaseValue.h"

#include <QString>

#include <cstdint>
#include <optional>

struct sqlite3_stmt;

namespace plim {

// The current row of a query that DatabaseConnection::forEachRow is stepping through, read by
// column index (0 first) straight from SQLite, nothing copied until asked for. Valid only inside
// the call that hands it out. For queries of many rows where building a Row for each one would
// cost more than the query itself.
class RowView {
public:
    explicit RowView(sqlite3_stmt* statement)
        : m_statement(statement)
    {
    }

    int columnCount() const;
    // The name the query gives the column (its alias, if any), in UTF-8.
    const char* columnName(int column) const;

    // The value as fetchAll() would hold it in a Row.
    DatabaseValue value(int column) const;

    bool isNull(int column) const;
    // SQLite's own conversions: NULL reads as 0, a real is truncated, a text is parsed.
    std::int64_t int64(int column) const;
    double real(int column) const;
    // None for NULL.
    std::optional<QString> text(int column) const;

private:
    sqlite3_stmt* m_statement;
};

} // namespace plim
