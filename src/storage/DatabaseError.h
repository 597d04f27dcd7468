#pragma once

#include "model/Error.h"

#include <QString>

namespace plim {

// A failure of the history database: SQLite refused to open, prepare or run a statement, or a
// row did not hold what its reader asked for. Carries SQLite's result codes (0 for failures
// found by the access layer itself) and the statement's text, never its arguments.
class DatabaseError : public Error {
public:
    DatabaseError(int resultCode, int extendedResultCode, const QString& message, const QString& sql = {});

    // The primary result code (SQLITE_BUSY, SQLITE_CONSTRAINT, …) or 0.
    int resultCode() const { return m_resultCode; }
    int extendedResultCode() const { return m_extendedResultCode; }
    // SQLite found no room: the disk is full, or the database reached its page limit.
    bool isStorageFull() const;
    const QString& sql() const { return m_sql; }

    // Made by the access layer for a misuse or an unexpected row, not by SQLite.
    static DatabaseError misuse(const QString& message, const QString& sql = {});

private:
    int m_resultCode;
    int m_extendedResultCode;
    QString m_sql;
};

} // namespace plim
