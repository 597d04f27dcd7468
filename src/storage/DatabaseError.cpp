/*
 * Builds the storage layer's errors: the SQL text, if there is any, is appended to the message,
 * and misuse marks failures that SQLite did not report with code 0.
 */
#include "storage/DatabaseError.h"

#include <sqlite3.h>

namespace plim {

DatabaseError::DatabaseError(
    int resultCode, int extendedResultCode, const QString& message, const QString& sql)
    : Error(
        sql.isEmpty() ? message : message + QStringLiteral(" (while running: ") + sql + QStringLiteral(")"))
    , m_resultCode(resultCode)
    , m_extendedResultCode(extendedResultCode)
    , m_sql(sql)
{
}

bool DatabaseError::isStorageFull() const
{
    return m_resultCode == SQLITE_FULL;
}

DatabaseError DatabaseError::misuse(const QString& message, const QString& sql)
{
    return DatabaseError(0, 0, message, sql);
}

} // namespace plim
