/*
 * Reads the statement's current row through SQLite's column functions, holding just a borrowed
 * statement pointer. value() chooses the C++ type by the type of the cell, while int64() and
 * real() let SQLite convert whatever is there.
 */
#include "storage/RowView.h"

#include <sqlite3.h>

namespace plim {

int RowView::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

const char* RowView::columnName(int column) const
{
    return sqlite3_column_name(m_statement, column);
}

DatabaseValue RowView::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return DatabaseValue(std::int64_t(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return DatabaseValue(sqlite3_column_double(m_statement, column));
    case SQLITE_TEXT:
        // text() gives none for NULL alone, and this cell is known to be text.
        return DatabaseValue(*text(column));
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        // QByteArray copies the bytes, since SQLite's buffer does not outlive the next step.
        return DatabaseValue(QByteArray(bytes, sqlite3_column_bytes(m_statement, column)));
    }
    default:
        return DatabaseValue();
    }
}

bool RowView::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t RowView::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double RowView::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

std::optional<QString> RowView::text(int column) const
{
    if (isNull(column)) {
        return std::nullopt;
    }
    // This call may convert the cell to UTF-8, so the byte count is taken after it. Passing the
    // count also keeps text that follows a zero byte.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
}

} // namespace plim
