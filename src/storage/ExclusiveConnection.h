#pragma once

#include "storage/DatabaseConnection.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plim {

// A connection used by one transaction at a time: the writer of a pool, or the only connection
// of a DatabaseQueue. Callers queue on a mutex; a transaction started from inside another one
// on the same thread is refused, since waiting for itself would hang the thread for ever.
class ExclusiveConnection {
public:
    explicit ExclusiveConnection(std::unique_ptr<DatabaseConnection> connection);
    ExclusiveConnection(const ExclusiveConnection&) = delete;
    ExclusiveConnection& operator=(const ExclusiveConnection&) = delete;

    void perform(
        DatabaseConnection::TransactionKind kind, const std::function<void(DatabaseConnection&)>& body);

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner {};
    std::unique_ptr<DatabaseConnection> m_connection;
};

} // namespace plim
