#include "storage/AppDatabase.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "storage/DatabaseError.h"
#include "storage/DatabasePool.h"
#include "storage/DatabaseQueue.h"
#include "storage/Schema.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plim {

namespace {

std::optional<std::int64_t> decimalInteger(const QString& text)
{
    QByteArray digits = text.toLatin1();
    if (text.size() != digits.size() || digits.isEmpty()) {
        return std::nullopt;
    }
    // from_chars takes a "-" but no "+".
    if (digits.front() == '+') {
        digits.remove(0, 1);
        if (digits.isEmpty() || digits.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const char* end = digits.constData() + digits.size();
    const auto [stop, error] = std::from_chars(digits.constData(), end, value, 10);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The history is the user's own: a new database file is readable by the user alone, and SQLite
// gives its journal files the same permissions.
void createPrivateFile(const QString& path)
{
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    // Any failure (most often: the file exists) is left to SQLite to report when it opens it.
}

// A disk mounted read-only is not a failure of privacy: it is told as what it is.
[[noreturn]] void refuseReadOnlyDisk(const QString& root)
{
    throw DatabaseError(0, 0,
        QStringLiteral("The disk that holds Plim's history (\"%1\") is read-only, so Plim cannot keep your "
                       "clipboard history there. Make that disk writable, or start Plim with its data in "
                       "another place.")
            .arg(root));
}

bool isOnReadOnlyDisk(const QString& path)
{
    struct statvfs info { };
    return ::statvfs(QFile::encodeName(path).constData(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

// Files made by an older version, copied in, or opened up by hand are made private again at
// every open; a missing file is fine (SQLite makes the journal files as needed).
void makePrivate(const QString& root, const QStringList& paths)
{
    for (const QString& path : paths) {
        if (::chmod(QFile::encodeName(path).constData(), 0600) != 0 && errno != ENOENT) {
            const int error = errno;
            if (error == EROFS) {
                refuseReadOnlyDisk(root);
            }
            throw DatabaseError(0, 0,
                QStringLiteral("Plim could not make its history file \"%1\" private to you: %2.")
                    .arg(path, QString::fromLocal8Bit(std::strerror(error))));
        }
    }
}

QStringList databaseFiles(const QString& path)
{
    return { path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm") };
}

std::optional<QString> storedSchemaVersion(DatabaseConnection& db)
{
    // A file that has never been migrated has no such table yet.
    if (!db.fetchOneBool(QStringLiteral("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                        "name = 'schema_metadata')"))
             .value_or(false)) {
        return std::nullopt;
    }
    return db.fetchOneText(QStringLiteral("SELECT value FROM schema_metadata WHERE key = 'schema_version'"));
}

// A newer version of the program may have changed the tables in ways this one cannot know;
// writing to them (even migrating) could damage the user's history, so the file is refused.
void refuseNewerSchema(const std::optional<QString>& stored)
{
    const std::optional<std::int64_t> version = stored ? decimalInteger(*stored) : std::nullopt;
    if (version && *version > Schema::currentVersion) {
        throw DatabaseError(0, 0,
            QStringLiteral("The history database was made by a newer version of Plim (format %1; this "
                           "version reads up to format %2). Update Plim to open it.")
                .arg(*version)
                .arg(Schema::currentVersion));
    }
}

// Looks at the file before anything opens it for writing: the pool's first steps (switching to
// WAL, checkpointing at close) could otherwise change a file that is then refused. Without a
// WAL file everything is in the main file, which is read as it lies, so that not even empty
// journal files are left beside a refused one (the instance lock keeps other copies of the
// program away meanwhile); a WAL file may hold the newest transactions and is read with the
// usual locks.
void checkSchemaBeforeOpening(const QString& path, const DatabaseConfiguration& configuration)
{
    DatabaseConfiguration readOnly = configuration;
    readOnly.prepareStatements.clear();
    const bool hasWal = QFileInfo::exists(path + QStringLiteral("-wal"));
    DatabaseConnection db(path,
        hasWal ? DatabaseConnection::Access::readOnly : DatabaseConnection::Access::unchangingFile, readOnly);
    std::optional<QString> stored;
    db.inTransaction(
        DatabaseConnection::TransactionKind::deferred, [&] { stored = storedSchemaVersion(db); });
    refuseNewerSchema(stored);
}

} // namespace

AppDatabase AppDatabase::open(const AppPaths& paths, Log& log)
{
    createFolders(paths.root, 0700);
    DatabaseConfiguration configuration;
    configuration.label = QStringLiteral("Plim");
    configuration.foreignKeysEnabled = true;
    configuration.busyMode = DatabaseConfiguration::BusyMode::timeout;
    configuration.busyTimeoutSeconds = 5.0;
    configuration.maximumReaderCount = 4;
    // SQLite keeps 2 MiB of pages per connection by default: less than one page of search
    // results and its clips' rows, their pictures' rows and the full-text index need together,
    // so each search would read its pages from the file again. At a million clips a page's 200
    // rows alone lie on as many table pages, and two searches in a row (a word typed letter by
    // letter, the same word again) no longer fit in 8 MiB: each evicts what the next needs, and
    // both the ranking and the rows are read anew. 16 MiB holds them. (A memory map of the file
    // reads warm pages as fast, but every page a connection touches first costs a page fault,
    // which made cold searches several times slower.)
    configuration.prepareStatements
        = { QStringLiteral("PRAGMA synchronous = NORMAL"), QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKiB) };
    if (isOnReadOnlyDisk(paths.root)) {
        return openReadOnly(paths, configuration, log);
    }
    const QString path = paths.database();
    createPrivateFile(path);
    makePrivate(paths.root, databaseFiles(path));
    checkSchemaBeforeOpening(path, configuration);
    auto pool = std::make_shared<DatabasePool>(path, configuration);
    // Journal files left by an earlier run keep their own permissions when SQLite reuses them.
    makePrivate(paths.root, databaseFiles(path));

    const std::optional<QString> mode = pool->read(
        [](DatabaseConnection& db) { return db.fetchOneText(QStringLiteral("PRAGMA journal_mode")); });
    if (!mode || mode->toLower() != QStringLiteral("wal")) {
        Logger(log, QStringLiteral("database"))
            .error(QStringLiteral("Expected WAL journal mode, got %1")
                       .arg(mode.value_or(QStringLiteral("nil"))));
    }
    return AppDatabase(std::move(pool));
}

// Nothing on a read-only disk can change (not even SQLite's journal files can be made there), so
// a file whose changes all lie in it is read as it lies; one with a WAL file left beside it by a
// program that ended without folding it in is read with it, which SQLite can do without writing
// when its index file is there too. Whatever cannot be read that way is refused as the read-only
// disk it is.
AppDatabase AppDatabase::openReadOnly(const AppPaths& paths, const DatabaseConfiguration& configuration, Log& log)
{
    const QString path = paths.database();
    if (!QFileInfo::exists(path)) {
        refuseReadOnlyDisk(paths.root);
    }
    const bool hasWal = QFileInfo::exists(path + QStringLiteral("-wal"));
    std::shared_ptr<DatabaseQueue> queue;
    std::optional<QString> stored;
    try {
        queue = std::make_shared<DatabaseQueue>(path, configuration,
            hasWal ? DatabaseConnection::Access::readOnly : DatabaseConnection::Access::unchangingFile);
        stored = queue->read([](DatabaseConnection& db) { return storedSchemaVersion(db); });
    } catch (const DatabaseError& error) {
        Logger(log, QStringLiteral("database"))
            .error(QStringLiteral("cannot read the history on a read-only disk: %1").arg(error.message()));
        refuseReadOnlyDisk(paths.root);
    }
    refuseNewerSchema(stored);
    // An older format would have to be migrated, which writes.
    const std::optional<std::int64_t> version = stored ? decimalInteger(*stored) : std::nullopt;
    if (version != Schema::currentVersion) {
        refuseReadOnlyDisk(paths.root);
    }
    Logger(log, QStringLiteral("database"))
        .notice(QStringLiteral("history open for reading only: its disk (\"%1\") is read-only").arg(paths.root));
    return AppDatabase(std::move(queue), ReadOnly {});
}

AppDatabase::AppDatabase(std::shared_ptr<DatabaseWriter> writer)
    : m_writer(std::move(writer))
{
    refuseNewerSchema(m_writer->read([](DatabaseConnection& db) { return storedSchemaVersion(db); }));
    Schema::migrator().migrate(*m_writer);
}

AppDatabase::AppDatabase(std::shared_ptr<DatabaseWriter> writer, ReadOnly)
    : m_writer(std::move(writer))
    , m_readOnly(true)
{
}

AppDatabase AppDatabase::inMemory()
{
    return AppDatabase(std::make_shared<DatabaseQueue>(QStringLiteral(":memory:")));
}

std::optional<std::int64_t> AppDatabase::schemaVersion() const
{
    const std::optional<QString> stored = m_writer->read([](DatabaseConnection& db) {
        return db.fetchOneText(
            QStringLiteral("SELECT value FROM schema_metadata WHERE key = 'schema_version'"));
    });
    return stored ? decimalInteger(*stored) : std::nullopt;
}

bool AppDatabase::quickCheck() const
{
    const std::optional<QString> answer = m_writer->read(
        [](DatabaseConnection& db) { return db.fetchOneText(QStringLiteral("PRAGMA quick_check")); });
    return answer == QStringLiteral("ok");
}

} // namespace plim
