#pragma once

#include "storage/DatabaseConfiguration.h"
#include "storage/DatabaseWriter.h"
#include "storage/ExclusiveConnection.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace plim {

// A database file shared by one writer connection and up to `maximumReaderCount` reader
// connections, in WAL mode so that reads run in parallel with each other and with the write.
// Reader connections are opened read-only, when reads first need them, and kept. A read that
// finds every reader busy waits for one.
//
// Destroy the pool only once no read or write runs any more.
class DatabasePool final : public DatabaseWriter {
public:
    // Opens the writer (creating the file when missing), runs the configuration on it and asks
    // for WAL mode (a file system that refuses it leaves the file in its old mode; ask
    // "PRAGMA journal_mode" to find out). Throws DatabaseError; nothing stays open then.
    DatabasePool(const QString& path, DatabaseConfiguration configuration);
    ~DatabasePool() override;

    const QString& path() const { return m_path; }
    const DatabaseConfiguration& configuration() const { return m_configuration; }

protected:
    void performRead(const ConnectionBody& body) override;
    void performWrite(const ConnectionBody& body) override;

private:
    std::unique_ptr<DatabaseConnection> takeReader();
    void giveBack(std::unique_ptr<DatabaseConnection> reader);

    QString m_path;
    DatabaseConfiguration m_configuration;
    std::unique_ptr<ExclusiveConnection> m_writer;

    std::mutex m_readersMutex;
    std::condition_variable m_readerReturned;
    std::vector<std::unique_ptr<DatabaseConnection>> m_idleReaders;
    int m_openReaders = 0;
};

} // namespace plim
