/*
 * Lends one connection to one caller at a time, for the length of a transaction.
 */
#include "storage/ExclusiveConnection.h"

#include "storage/DatabaseError.h"

namespace plim {

ExclusiveConnection::ExclusiveConnection(std::unique_ptr<DatabaseConnection> connection)
    : m_connection(std::move(connection))
{
}

void ExclusiveConnection::perform(
    DatabaseConnection::TransactionKind kind, const std::function<void(DatabaseConnection&)>& body)
{
    // Read before locking: only this thread stores its own id, so a match means a nested call.
    if (m_owner.load() == std::this_thread::get_id()) {
        throw DatabaseError::misuse(
            QStringLiteral("a database access cannot start inside another one on the same connection"));
    }
    std::lock_guard lock(m_mutex);
    m_owner.store(std::this_thread::get_id());
    // Declared after the lock, so it clears the owner while the mutex is still held, also when the
    // body throws.
    struct Release {
        std::atomic<std::thread::id>& owner;
        ~Release() { owner.store(std::thread::id()); }
    } release { m_owner };
    DatabaseConnection& connection = *m_connection;
    connection.inTransaction(kind, [&] { body(connection); });
}

} // namespace plim
