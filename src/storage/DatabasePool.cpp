#include "storage/DatabasePool.h"

#include <algorithm>

namespace plim {

DatabasePool::DatabasePool(const QString& path, DatabaseConfiguration configuration)
    : m_path(path)
    , m_configuration(std::move(configuration))
{
    m_configuration.maximumReaderCount = std::max(1, m_configuration.maximumReaderCount);
    auto writer = std::make_unique<DatabaseConnection>(
        m_path, DatabaseConnection::Access::readWrite, m_configuration);
    // The answer is the mode now in force; readers of the pool may check it.
    writer->fetchOneText(QStringLiteral("PRAGMA journal_mode = WAL"));
    m_writer = std::make_unique<ExclusiveConnection>(std::move(writer));
}

DatabasePool::~DatabasePool() = default;

std::unique_ptr<DatabaseConnection> DatabasePool::takeReader()
{
    {
        std::unique_lock lock(m_readersMutex);
        m_readerReturned.wait(lock,
            [this] { return !m_idleReaders.empty() || m_openReaders < m_configuration.maximumReaderCount; });
        if (!m_idleReaders.empty()) {
            auto reader = std::move(m_idleReaders.back());
            m_idleReaders.pop_back();
            return reader;
        }
        ++m_openReaders;
    }
    // Opening takes a while; others may use the idle readers meanwhile.
    try {
        return std::make_unique<DatabaseConnection>(
            m_path, DatabaseConnection::Access::readOnly, m_configuration);
    } catch (...) {
        {
            std::lock_guard lock(m_readersMutex);
            --m_openReaders;
        }
        m_readerReturned.notify_one();
        throw;
    }
}

void DatabasePool::giveBack(std::unique_ptr<DatabaseConnection> reader)
{
    {
        std::lock_guard lock(m_readersMutex);
        m_idleReaders.push_back(std::move(reader));
    }
    m_readerReturned.notify_one();
}

void DatabasePool::performRead(const ConnectionBody& body)
{
    std::unique_ptr<DatabaseConnection> reader = takeReader();
    struct GiveBack {
        DatabasePool* pool;
        std::unique_ptr<DatabaseConnection>& reader;
        ~GiveBack() { pool->giveBack(std::move(reader)); }
    } giveBack { this, reader };
    // One transaction for the whole body: in WAL mode it pins one snapshot of the file.
    reader->inTransaction(DatabaseConnection::TransactionKind::deferred, [&] { body(*reader); });
}

void DatabasePool::performWrite(const ConnectionBody& body)
{
    m_writer->perform(DatabaseConnection::TransactionKind::immediate, body);
}

} // namespace plim
