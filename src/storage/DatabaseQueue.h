#pragma once

#include "storage/DatabaseConfiguration.h"
#include "storage/DatabaseWriter.h"
#include "storage/ExclusiveConnection.h"

#include <memory>

namespace plim {

// A database on a single connection: reads and writes take turns. Used for the in-memory
// database, which a second connection could not see.
class DatabaseQueue final : public DatabaseWriter {
public:
    // `path` ":memory:" gives a new private in-memory database. Throws DatabaseError.
    explicit DatabaseQueue(const QString& path, const DatabaseConfiguration& configuration = {});
    ~DatabaseQueue() override;

protected:
    void performRead(const ConnectionBody& body) override;
    void performWrite(const ConnectionBody& body) override;

private:
    std::unique_ptr<ExclusiveConnection> m_connection;
};

} // namespace plim
