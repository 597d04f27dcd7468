/*
 * Runs SQL on one SQLite handle and turns failures into DatabaseError. A query takes its prepared
 * statement from cachedStatement and gives it to run, which binds the arguments, steps, and hands
 * each row to a callback that keeps what it needs and says whether to go on. execute uses the same
 * cache for a single statement, but prepares, binds and steps the parts of a script itself. The
 * cache owns its statements, and they must be finalized before the handle is closed. Transactions
 * are plain BEGIN, COMMIT and ROLLBACK statements sent through execute.
 */
#include "storage/DatabaseConnection.h"

#include "storage/DatabaseError.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace plim {

namespace {

// Enough for every fixed statement of the program; statements built with a varying number of
// placeholders would otherwise pile up.
constexpr qsizetype maximumCachedStatements = 256;

// Goes through RowView so that rows fetched whole and rows read while stepping convert their
// columns in the same way.
DatabaseValue valueOfColumn(sqlite3_stmt* statement, int column)
{
    return RowView(statement).value(column);
}

// The list is shared by pointer: a fetch of 1,000 rows holds the names once, not 1,000 times.
std::shared_ptr<const std::vector<QString>> columnNamesOf(sqlite3_stmt* statement)
{
    auto names = std::make_shared<std::vector<QString>>();
    const int count = sqlite3_column_count(statement);
    names->reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        names->push_back(QString::fromUtf8(sqlite3_column_name(statement, i)));
    }
    return names;
}

// Comments do not count as blank. In "SELECT 1; -- x" the rest after the semicolon is not blank,
// so cachedStatement refuses the text and execute treats it as a script.
bool isBlank(const char* text)
{
    for (; *text != '\0'; ++text) {
        if (*text != ' ' && *text != '\n' && *text != '\t' && *text != '\r') {
            return false;
        }
    }
    return true;
}

// Finalizes a statement that has not reached the cache when an exception leaves the function that
// prepared it.
struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

} // namespace

DatabaseConnection::DatabaseConnection(
    const QString& path, Access access, const DatabaseConfiguration& configuration)
    : m_label(configuration.label)
{
    // NOMUTEX turns off SQLite's own locking of the connection, so callers must keep it to one
    // thread at a time.
    int flags = SQLITE_OPEN_NOMUTEX;
    flags |= access == Access::readWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    QByteArray encodedPath
        = path == QStringLiteral(":memory:") ? QByteArray(":memory:") : QFile::encodeName(path);
    // The immutable setting can only be given in a URI. Percent-encoding keeps a "?" or "#" in a
    // file name from ending the path: "/a b?.db" becomes "file:/a%20b%3F.db?immutable=1".
    if (access == Access::unchangingFile) {
        flags |= SQLITE_OPEN_URI;
        encodedPath = "file:" + encodedPath.toPercentEncoding("/") + "?immutable=1";
    }
    const int result = sqlite3_open_v2(encodedPath.constData(), &m_handle, flags, nullptr);
    // A failed open usually still leaves a handle, which holds the message and has to be closed;
    // it is null only when memory ran out. The message is copied before the close because its text
    // belongs to the handle.
    if (result != SQLITE_OK) {
        const QString message
            = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QStringLiteral("out of memory");
        const int extended = m_handle ? sqlite3_extended_errcode(m_handle) : result;
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        throw DatabaseError(
            result & 0xff, extended, QStringLiteral("cannot open the database %1: %2").arg(path, message));
    }
    // The destructor does not run for an object whose constructor throws, so a failure from here
    // on must release the statements and the handle itself.
    try {
        sqlite3_extended_result_codes(m_handle, 1);
        // Seconds become milliseconds, so 1.5 gives 1500, and a negative time counts as 0. With 0
        // SQLite does not wait at all and reports a locked file at once.
        const int timeoutMilliseconds = configuration.busyMode == DatabaseConfiguration::BusyMode::timeout
            ? int(std::lround(std::max(0.0, configuration.busyTimeoutSeconds) * 1000))
            : 0;
        sqlite3_busy_timeout(m_handle, timeoutMilliseconds);
        // SQLite keeps this setting per connection and not in the file, so it has to be made at
        // each opening.
        execute(configuration.foreignKeysEnabled ? QStringLiteral("PRAGMA foreign_keys = ON")
                                                 : QStringLiteral("PRAGMA foreign_keys = OFF"));
        for (const QString& statement : configuration.prepareStatements) {
            execute(statement);
        }
    } catch (...) {
        clearCache();
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        throw;
    }
}

DatabaseConnection::~DatabaseConnection()
{
    // The statements go first: sqlite3_close_v2 would otherwise keep the connection alive until
    // the last of them is finalized.
    clearCache();
    sqlite3_close_v2(m_handle);
}

// A statement pointer taken from the cache before this call must not be used after it.
void DatabaseConnection::clearCache()
{
    for (sqlite3_stmt* statement : std::as_const(m_statements)) {
        sqlite3_finalize(statement);
    }
    m_statements.clear();
}

// Must be called before any other SQLite call on this handle, which could replace the message and
// the extended code. The low byte is the primary code: 2067 (SQLITE_CONSTRAINT_UNIQUE) & 0xff
// gives 19 (SQLITE_CONSTRAINT).
void DatabaseConnection::fail(int resultCode, const QString& sql) const
{
    QString message = QString::fromUtf8(sqlite3_errmsg(m_handle));
    if (!m_label.isEmpty()) {
        message = m_label + QStringLiteral(": ") + message;
    }
    throw DatabaseError(resultCode & 0xff, sqlite3_extended_errcode(m_handle), message, sql);
}

// The key is the exact text, so two spellings of one query are prepared and kept separately. The
// cache keeps ownership of the pointer it answers; callers must not finalize it.
sqlite3_stmt* DatabaseConnection::cachedStatement(const QString& sql)
{
    if (sqlite3_stmt* found = m_statements.value(sql)) {
        return found;
    }
    // `tail` will point into these bytes, so they must live until it has been checked.
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int result = sqlite3_prepare_v3(
        m_handle, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement, &tail);
    if (result != SQLITE_OK) {
        fail(result, sql);
    }
    OwnedStatement owned(statement);
    // SQLite reports success without a statement for a text that is empty or only a comment.
    if (!statement) {
        throw DatabaseError::misuse(QStringLiteral("no statement to run"), sql);
    }
    if (tail && !isBlank(tail)) {
        throw DatabaseError::misuse(QStringLiteral("a query must be a single statement"), sql);
    }
    // A full cache is emptied as a whole: with 256 statements kept, the next new text leaves just
    // itself in the cache.
    if (m_statements.size() >= maximumCachedStatements) {
        clearCache();
    }
    // Ownership is released only after the insertion, so a failed insertion still finalizes the
    // statement.
    m_statements.insert(sql, owned.get());
    return owned.release();
}

// Binds `count` arguments starting at index `first`. SQLite numbers placeholders from 1: if the
// first statement of a script took 2 arguments, the second is bound with first = 2, and
// arguments[2] goes to its placeholder 1. Only a shortage is found here; the callers check for a
// surplus.
void DatabaseConnection::bind(sqlite3_stmt* statement, const QString& sql,
    const StatementArguments& arguments, std::size_t first, int count)
{
    if (first + std::size_t(count) > arguments.size()) {
        throw DatabaseError::misuse(
            QStringLiteral("%1 arguments for more placeholders").arg(arguments.size()), sql);
    }
    for (int i = 0; i < count; ++i) {
        const DatabaseValue& value = arguments[first + std::size_t(i)];
        int result = SQLITE_OK;
        switch (value.type()) {
        case DatabaseValue::Type::null:
            result = sqlite3_bind_null(statement, i + 1);
            break;
        case DatabaseValue::Type::integer:
            result = sqlite3_bind_int64(statement, i + 1, *value.toInt64());
            break;
        case DatabaseValue::Type::real:
            result = sqlite3_bind_double(statement, i + 1, *value.toDouble());
            break;
        case DatabaseValue::Type::text: {
            const QByteArray utf8 = value.toText()->toUtf8();
            // `utf8` ends with this case, before the statement is stepped. SQLITE_TRANSIENT makes
            // SQLite take its own copy; the blob below needs the same.
            result = sqlite3_bind_text64(statement, i + 1, utf8.constData(), sqlite3_uint64(utf8.size()),
                SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case DatabaseValue::Type::blob: {
            const QByteArray bytes = *value.toBlob();
            result = sqlite3_bind_blob64(
                statement, i + 1, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (result != SQLITE_OK) {
            fail(result, sql);
        }
    }
}

void DatabaseConnection::run(sqlite3_stmt* statement, const QString& sql, const StatementArguments& arguments,
    const std::function<bool(sqlite3_stmt*)>& onRow)
{
    const int count = sqlite3_bind_parameter_count(statement);
    if (std::size_t(count) != arguments.size()) {
        throw DatabaseError::misuse(
            QStringLiteral("%1 arguments for %2 placeholders").arg(arguments.size()).arg(count), sql);
    }
    bind(statement, sql, arguments, 0, count);
    // Runs on each way out: the last row, an early stop by `onRow`, or an exception. Without the
    // reset, a cached SELECT stopped halfway would keep its read transaction open, and without
    // clearing the bindings it would hold on to the copied texts and blobs.
    struct Reset {
        sqlite3_stmt* statement;
        std::int64_t& steps;
        ~Reset()
        {
            // The last argument sets SQLite's counter back to zero, so the steps of one run are
            // not added again by the next.
            steps += sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 1);
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset { statement, m_steps };
    for (;;) {
        const int result = sqlite3_step(statement);
        if (result == SQLITE_DONE) {
            return;
        }
        if (result != SQLITE_ROW) {
            // The error is read here, before the guard resets the statement during unwinding.
            fail(result, sql);
        }
        // An empty `onRow`, as execute passes it, steps through all rows and ignores them.
        if (onRow && !onRow(statement)) {
            return;
        }
    }
}

void DatabaseConnection::execute(const QString& sql, const StatementArguments& arguments)
{
    const QByteArray utf8 = sql.toUtf8();
    const char* next = utf8.constData();
    const char* end = next + utf8.size();
    // A single statement goes through the cache; a script is prepared piece by piece.
    if (sqlite3_stmt* cached = m_statements.value(sql)) {
        run(cached, sql, arguments, {});
        return;
    }
    {
        // Prepares the first statement to learn from `tail` whether more follows. If nothing does,
        // the statement is cached and run; otherwise it is finalized at the end of this block and
        // the script loop starts again from the beginning.
        sqlite3_stmt* probe = nullptr;
        const char* tail = nullptr;
        const int result
            = sqlite3_prepare_v3(m_handle, next, int(end - next), SQLITE_PREPARE_PERSISTENT, &probe, &tail);
        if (result != SQLITE_OK) {
            fail(result, sql);
        }
        OwnedStatement owned(probe);
        // Unlike in cachedStatement, a text with nothing to run is accepted here, as long as it
        // brings no arguments.
        if (!probe) {
            if (!arguments.empty()) {
                throw DatabaseError::misuse(QStringLiteral("arguments for no statement"), sql);
            }
            return;
        }
        if (!tail || isBlank(tail)) {
            if (m_statements.size() >= maximumCachedStatements) {
                clearCache();
            }
            m_statements.insert(sql, owned.release());
            run(probe, sql, arguments, {});
            return;
        }
    }
    std::size_t consumed = 0;
    // Each statement is prepared only when the one before it has finished, because it may need a
    // table that one created. A failure stops the script, but what ran before it stays done unless
    // a surrounding transaction is rolled back.
    while (next < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int result = sqlite3_prepare_v2(m_handle, next, int(end - next), &raw, &tail);
        if (result != SQLITE_OK) {
            fail(result, sql);
        }
        OwnedStatement statement(raw);
        next = tail ? tail : end;
        if (!statement) {
            continue; // white space or a comment
        }
        const int count = sqlite3_bind_parameter_count(raw);
        bind(raw, sql, arguments, consumed, count);
        // With 2 placeholders in the first statement and 1 in the second, this goes from 0 to 2 to
        // 3, and exactly 3 arguments must have been given.
        consumed += std::size_t(count);
        for (;;) {
            const int step = sqlite3_step(raw);
            if (step == SQLITE_DONE) {
                break;
            }
            if (step != SQLITE_ROW) {
                fail(step, sql);
            }
        }
    }
    // A surplus shows only here, when the whole script has already run.
    if (consumed != arguments.size()) {
        throw DatabaseError::misuse(
            QStringLiteral("%1 arguments for %2 placeholders").arg(arguments.size()).arg(consumed), sql);
    }
}

std::vector<Row> DatabaseConnection::fetchAll(const QString& sql, const StatementArguments& arguments)
{
    std::vector<Row> rows;
    fetchEach(sql, arguments, [&](const Row& row) { rows.push_back(row); });
    return rows;
}

void DatabaseConnection::fetchEach(
    const QString& sql, const StatementArguments& arguments, const std::function<void(const Row&)>& onRow)
{
    sqlite3_stmt* statement = cachedStatement(sql);
    std::shared_ptr<const std::vector<QString>> names;
    run(statement, sql, arguments, [&](sqlite3_stmt* current) {
        // The names are read after the first step, not before it: stepping may recompile a cached
        // statement after a schema change, and a SELECT * can then have other columns.
        if (!names) {
            names = columnNamesOf(current);
        }
        std::vector<DatabaseValue> values;
        values.reserve(names->size());
        for (int i = 0; i < int(names->size()); ++i) {
            values.push_back(valueOfColumn(current, i));
        }
        onRow(Row(names, std::move(values)));
        return true;
    });
}

// `onRow` must not run the same SQL text on this connection, since the cache would hand it the
// very statement being stepped.
void DatabaseConnection::forEachRow(
    const QString& sql, const StatementArguments& arguments, const std::function<bool(const RowView&)>& onRow)
{
    run(cachedStatement(sql), sql, arguments, [&](sqlite3_stmt* current) { return onRow(RowView(current)); });
}

std::optional<Row> DatabaseConnection::fetchOne(const QString& sql, const StatementArguments& arguments)
{
    sqlite3_stmt* statement = cachedStatement(sql);
    std::optional<Row> row;
    run(statement, sql, arguments, [&](sqlite3_stmt* current) {
        auto names = columnNamesOf(current);
        std::vector<DatabaseValue> values;
        for (int i = 0; i < int(names->size()); ++i) {
            values.push_back(valueOfColumn(current, i));
        }
        row.emplace(std::move(names), std::move(values));
        // Stops after the first row, so further rows are not even computed.
        return false;
    });
    return row;
}

std::vector<std::int64_t> DatabaseConnection::fetchInt64s(
    const QString& sql, const StatementArguments& arguments)
{
    std::vector<std::int64_t> values;
    run(cachedStatement(sql), sql, arguments, [&](sqlite3_stmt* current) {
        const auto value = valueOfColumn(current, 0).toInt64();
        if (!value) {
            // The exception passes through run, whose guard resets the statement, so the cached
            // query can be used again.
            throw DatabaseError::misuse(QStringLiteral("the first column does not hold an integer"), sql);
        }
        values.push_back(*value);
        return true;
    });
    return values;
}

QStringList DatabaseConnection::fetchTexts(const QString& sql, const StatementArguments& arguments)
{
    QStringList values;
    run(cachedStatement(sql), sql, arguments, [&](sqlite3_stmt* current) {
        const auto value = valueOfColumn(current, 0).toText();
        if (!value) {
            throw DatabaseError::misuse(QStringLiteral("the first column does not hold a text"), sql);
        }
        values.push_back(*value);
        return true;
    });
    return values;
}

// Keeps two cases apart: no row gives an empty optional, a NULL gives an optional holding a null
// value. The fetchOne… callers turn both into none.
std::optional<DatabaseValue> DatabaseConnection::firstValue(
    const QString& sql, const StatementArguments& arguments)
{
    std::optional<DatabaseValue> value;
    run(cachedStatement(sql), sql, arguments, [&](sqlite3_stmt* current) {
        if (sqlite3_column_count(current) > 0) {
            value = valueOfColumn(current, 0);
        }
        return false;
    });
    return value;
}

std::optional<std::int64_t> DatabaseConnection::fetchOneInt64(
    const QString& sql, const StatementArguments& arguments)
{
    const auto value = firstValue(sql, arguments);
    if (!value || value->isNull()) {
        return std::nullopt;
    }
    const auto integer = value->toInt64();
    if (!integer) {
        throw DatabaseError::misuse(QStringLiteral("the first column does not hold an integer"), sql);
    }
    return integer;
}

std::optional<int> DatabaseConnection::fetchOneInteger(
    const QString& sql, const StatementArguments& arguments)
{
    const auto value = fetchOneInt64(sql, arguments);
    if (!value) {
        return std::nullopt;
    }
    // A value such as 2147483648 is refused here, where the cast would change it silently.
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        throw DatabaseError::misuse(QStringLiteral("the first column does not fit a 32-bit integer"), sql);
    }
    return int(*value);
}

std::optional<QString> DatabaseConnection::fetchOneText(
    const QString& sql, const StatementArguments& arguments)
{
    const auto value = firstValue(sql, arguments);
    if (!value || value->isNull()) {
        return std::nullopt;
    }
    const auto text = value->toText();
    if (!text) {
        throw DatabaseError::misuse(QStringLiteral("the first column does not hold a text"), sql);
    }
    return text;
}

// 0 is false and any other integer, such as 2 or -1, is true; no row or NULL gives none, not
// false.
std::optional<bool> DatabaseConnection::fetchOneBool(const QString& sql, const StatementArguments& arguments)
{
    const auto value = fetchOneInt64(sql, arguments);
    if (!value) {
        return std::nullopt;
    }
    return *value != 0;
}

std::int64_t DatabaseConnection::lastInsertedRowID() const
{
    return sqlite3_last_insert_rowid(m_handle);
}

// An UPDATE that matches no row gives 0, while a statement such as CREATE TABLE leaves the earlier
// count standing.
std::int64_t DatabaseConnection::changes() const
{
    return sqlite3_changes64(m_handle);
}

// SQLite leaves autocommit mode at BEGIN and returns to it at COMMIT or at a rollback, including
// one it does on its own.
bool DatabaseConnection::isInsideTransaction() const
{
    return sqlite3_get_autocommit(m_handle) == 0;
}

int DatabaseConnection::limitArguments(int count)
{
    // A negative limit would only query, so -5 is raised to 0 to be a real setting. This call
    // answers the previous limit, which is why a second one asks for the limit now in force.
    sqlite3_limit(m_handle, SQLITE_LIMIT_VARIABLE_NUMBER, std::max(0, count));
    return sqlite3_limit(m_handle, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
}

void DatabaseConnection::inTransaction(TransactionKind kind, const std::function<void()>& body)
{
    // BEGIN stands outside the try block: SQLite refuses it inside an open transaction, and that
    // failure must not roll back the outer one. The immediate kind takes the write lock here, so a
    // busy database shows before `body` has run.
    execute(kind == TransactionKind::immediate ? QStringLiteral("BEGIN IMMEDIATE TRANSACTION")
                                               : QStringLiteral("BEGIN DEFERRED TRANSACTION"));
    try {
        body();
        // A COMMIT that fails, for instance with SQLITE_BUSY, can leave the transaction open, so
        // it needs the same rollback as a failing `body`.
        execute(QStringLiteral("COMMIT TRANSACTION"));
    } catch (...) {
        // SQLite may already have rolled back on its own (for instance after SQLITE_FULL).
        if (isInsideTransaction()) {
            try {
                execute(QStringLiteral("ROLLBACK TRANSACTION"));
            } catch (const DatabaseError&) {
                // The original error is the one worth reporting.
            }
        }
        throw;
    }
}

} // namespace plim
