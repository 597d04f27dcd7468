/*
 * Serves reads and writes through the same ExclusiveConnection, so a read also waits for a running
 * write. Reads open a deferred transaction; writes open an immediate one, which takes SQLite's
 * write lock at the start rather than at the first changing statement.
 */
#include "storage/DatabaseQueue.h"

#include "storage/DatabaseError.h"

#include <sqlite3.h>

namespace plim {

DatabaseQueue::DatabaseQueue(
    const QString& path, const DatabaseConfiguration& configuration, DatabaseConnection::Access access)
    : m_connection(std::make_unique<ExclusiveConnection>(std::make_unique<DatabaseConnection>(path, access, configuration)))
    , m_readOnly(access != DatabaseConnection::Access::readWrite)
{
}

DatabaseQueue::~DatabaseQueue() = default;

void DatabaseQueue::performRead(const ConnectionBody& body)
{
    m_connection->perform(DatabaseConnection::TransactionKind::deferred, body);
}

void DatabaseQueue::performWrite(const ConnectionBody& body)
{
    // Checked before perform, so a refused write does not wait its turn.
    if (m_readOnly) {
        throw DatabaseError(SQLITE_READONLY, SQLITE_READONLY,
            QStringLiteral("the database is open for reading only, so nothing can be written to it"));
    }
    m_connection->perform(DatabaseConnection::TransactionKind::immediate, body);
}

} // namespace plim
