#include "storage/DatabaseQueue.h"

namespace plim {

DatabaseQueue::DatabaseQueue(const QString& path, const DatabaseConfiguration& configuration)
    : m_connection(std::make_unique<ExclusiveConnection>(
        std::make_unique<DatabaseConnection>(path, DatabaseConnection::Access::readWrite, configuration)))
{
}

DatabaseQueue::~DatabaseQueue() = default;

void DatabaseQueue::performRead(const ConnectionBody& body)
{
    m_connection->perform(DatabaseConnection::TransactionKind::deferred, body);
}

void DatabaseQueue::performWrite(const ConnectionBody& body)
{
    m_connection->perform(DatabaseConnection::TransactionKind::immediate, body);
}

} // namespace plim
