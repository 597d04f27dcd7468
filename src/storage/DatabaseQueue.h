#pragma once

#include "storage/DatabaseConfiguration.h"
#include "storage/DatabaseWriter.h"
#include "storage/ExclusiveConnection.h"

#include <memory>

namespace plim {

// A database on a single connection: reads and writes take turns. Used for the in-memory
// database, which a second connection could not see, and for a file that can only be read.
class DatabaseQueue final : public DatabaseWriter {
public:
    // `path` ":memory:" gives a new private in-memory database. With an access other than
    // readWrite every write is refused (DatabaseError, SQLITE_READONLY) before its body runs.
    // Throws DatabaseError.
    explicit DatabaseQueue(const QString& path, const DatabaseConfiguration& configuration = {},
        DatabaseConnection::Access access = DatabaseConnection::Access::readWrite);
    ~DatabaseQueue() override;

    bool isReadOnly() const { return m_readOnly; }

protected:
    void performRead(const ConnectionBody& body) override;
    void performWrite(const ConnectionBody& body) override;

private:
    std::unique_ptr<ExclusiveConnection> m_connection;
    bool m_readOnly;
};

} // namespace plim
