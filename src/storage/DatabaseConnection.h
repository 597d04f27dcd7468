#pragma once

#include "storage/DatabaseConfiguration.h"
#include "storage/DatabaseValue.h"
#include "storage/Row.h"
#include "storage/RowView.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace plim {

// One SQLite connection. Not thread-safe: the pool (DatabasePool, DatabaseQueue) hands it to one
// function at a time, and that function must not keep it. Every call either succeeds or throws
// DatabaseError; a failed statement leaves the connection usable.
//
// SQL takes positional "?" arguments only; they bind in order, NULL, integers, reals, texts
// and blobs. Single statements are prepared once and kept for reuse.
class DatabaseConnection {
public:
    enum class Access {
        readWrite,
        readOnly,
        // Read-only, taking no lock and making no journal files: for a look at a file that
        // nothing writes while it is open (its WAL, if any, is not read).
        unchangingFile,
    };
    enum class TransactionKind { deferred, immediate };

    // Opens (creating it for readWrite) the file at `path`, or a private in-memory database for
    // ":memory:", and applies `configuration`. Throws DatabaseError; nothing stays open then.
    DatabaseConnection(const QString& path, Access access, const DatabaseConfiguration& configuration);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    const QString& label() const { return m_label; }

    // Runs SQL text of one or several statements, rows ignored. `arguments` are consumed in
    // order across the statements; a count that does not match the placeholders is an error.
    void execute(const QString& sql, const StatementArguments& arguments = {});

    // Queries: the SQL must be one statement.
    std::vector<Row> fetchAll(const QString& sql, const StatementArguments& arguments = {});
    std::optional<Row> fetchOne(const QString& sql, const StatementArguments& arguments = {});
    // Fetches the rows one at a time: each is built as fetchAll builds it and handed to `onRow`,
    // then dropped. For many rows that are turned into something else at once: only one of them
    // is held at a time.
    void fetchEach(const QString& sql, const StatementArguments& arguments, const std::function<void(const Row&)>& onRow);
    // Steps through the rows one at a time: `onRow` reads the current one (valid only during the
    // call) and answers whether to go on. Nothing is copied that `onRow` does not read.
    void forEachRow(const QString& sql, const StatementArguments& arguments,
        const std::function<bool(const RowView&)>& onRow);
    // The first column of every row; a NULL is an error.
    std::vector<std::int64_t> fetchInt64s(const QString& sql, const StatementArguments& arguments = {});
    QStringList fetchTexts(const QString& sql, const StatementArguments& arguments = {});
    // The first column of the first row; none when there is no row or the value is NULL.
    std::optional<std::int64_t> fetchOneInt64(const QString& sql, const StatementArguments& arguments = {});
    std::optional<int> fetchOneInteger(const QString& sql, const StatementArguments& arguments = {});
    std::optional<QString> fetchOneText(const QString& sql, const StatementArguments& arguments = {});
    std::optional<bool> fetchOneBool(const QString& sql, const StatementArguments& arguments = {});

    // How much work the queries of this connection have done so far, in SQLite's virtual
    // machine steps (the full-text table's own reads not included): a way for tests to tell a
    // query that reads what it needs from one that walks a whole table, without a clock.
    std::int64_t stepsTaken() const { return m_steps; }

    std::int64_t lastInsertedRowID() const;
    // Rows changed by the latest INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    bool isInsideTransaction() const;

    // Lowers (never raises past the build's maximum) how many "?" arguments one statement of this
    // connection may take; the build's default differs between systems (32,766 upstream, more on
    // some distributions). Answers the limit now in force.
    int limitArguments(int count);

    // Runs `body` inside BEGIN … COMMIT. When `body` throws, or the commit fails, the
    // transaction is rolled back and the error rethrown.
    void inTransaction(TransactionKind kind, const std::function<void()>& body);

private:
    sqlite3_stmt* cachedStatement(const QString& sql);
    // Steps `statement` with `arguments`; `onRow` answers whether to go on. Always resets.
    void run(sqlite3_stmt* statement, const QString& sql, const StatementArguments& arguments,
        const std::function<bool(sqlite3_stmt*)>& onRow);
    void bind(sqlite3_stmt* statement, const QString& sql, const StatementArguments& arguments,
        std::size_t first, int count);
    std::optional<DatabaseValue> firstValue(const QString& sql, const StatementArguments& arguments);
    [[noreturn]] void fail(int resultCode, const QString& sql) const;
    void clearCache();

    sqlite3* m_handle = nullptr;
    QString m_label;
    QHash<QString, sqlite3_stmt*> m_statements;
    std::int64_t m_steps = 0;
};

} // namespace plim
