#pragma once

#include "storage/DatabaseConnection.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace plim {

// The way into a database for every service that uses it: reads and writes, each a function
// that gets a connection for the time of the call. Implementations: DatabasePool (a file, one
// writer and several readers) and DatabaseQueue (one connection, for the in-memory database).
//
// - read(body): `body` runs inside a read transaction, so all its statements see one
//   consistent state of the database, whatever writers do meanwhile. Reads may run in parallel.
// - write(body): `body` runs inside one transaction on the single writer connection; it
//   commits when `body` returns and is rolled back when `body` throws (the error is rethrown).
//   Writes are serialized: a second write waits for the first to finish.
//
// Both block the calling thread, return what `body` returns and may be called from any thread.
// `body` must not keep the connection, and must not start another write (that throws
// DatabaseError instead of deadlocking).
class DatabaseWriter {
public:
    using ConnectionBody = std::function<void(DatabaseConnection&)>;

    virtual ~DatabaseWriter() = default;

    template <typename Body> auto read(Body&& body) -> std::invoke_result_t<Body&, DatabaseConnection&>
    {
        return perform(&DatabaseWriter::performRead, std::forward<Body>(body));
    }

    template <typename Body> auto write(Body&& body) -> std::invoke_result_t<Body&, DatabaseConnection&>
    {
        return perform(&DatabaseWriter::performWrite, std::forward<Body>(body));
    }

protected:
    virtual void performRead(const ConnectionBody& body) = 0;
    virtual void performWrite(const ConnectionBody& body) = 0;

private:
    template <typename Body>
    auto perform(void (DatabaseWriter::*how)(const ConnectionBody&), Body&& body)
        -> std::invoke_result_t<Body&, DatabaseConnection&>
    {
        using Result = std::invoke_result_t<Body&, DatabaseConnection&>;
        if constexpr (std::is_void_v<Result>) {
            (this->*how)([&](DatabaseConnection& db) { body(db); });
        } else {
            std::optional<Result> result;
            (this->*how)([&](DatabaseConnection& db) { result.emplace(body(db)); });
            return std::move(*result);
        }
    }
};

} // namespace plim
