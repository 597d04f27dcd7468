#include "storage/AppDatabase.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "storage/DatabaseError.h"
#include "storage/DatabasePool.h"
#include "storage/DatabaseQueue.h"
#include "storage/Schema.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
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

// Less room than SQLite needs to open the history (its index file alone takes 32 KiB).
bool isDiskNearlyFull(const QString& path)
{
    struct statvfs info { };
    return ::statvfs(QFile::encodeName(path).constData(), &info) == 0
        && std::uint64_t(info.f_bavail) * info.f_frsize < 1024 * 1024;
}

// Renames the database and its journal files to "<file>.damaged-<ms since 1970 of its last
// change>" and the same with their suffixes (a number added where that name is taken); the path of
// the main file's new name. The file's own time tells the user which history it was.
QString setAsideDamaged(const QString& path)
{
    const QString stamped = QStringLiteral("%1.damaged-%2")
                                .arg(path)
                                .arg(QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch());
    QString aside = stamped;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo::exists(aside + QStringLiteral("-wal"))
         || QFileInfo::exists(aside + QStringLiteral("-shm"));
         ++n) {
        aside = QStringLiteral("%1-%2").arg(stamped).arg(n);
    }
    for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        if (QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, aside + suffix)) {
            throw DatabaseError(0, 0,
                QStringLiteral("Plim's history file \"%1\" is damaged, and could not be moved aside to start "
                               "a new history. Move it away by hand.")
                    .arg(path + suffix));
        }
    }
    return aside;
}

bool isOnReadOnlyDisk(const QString& path)
{
    struct statvfs info { };
    return ::statvfs(QFile::encodeName(path).constData(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

// Only plain files are history files: a link would make SQLite, and every mode change here,
// act on whatever it points at (run as root, a link to /dev/null), and a pipe would hold every
// read up for good. A missing file is fine (SQLite makes the journal files as needed).
void refuseAnythingButFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        struct stat info { };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            throw DatabaseError(0, 0,
                QStringLiteral("Plim's history file \"%1\" is a symbolic link, which Plim does not follow. Put "
                               "the file itself in its place, or move it away to start a new history.")
                    .arg(path));
        }
        if (!S_ISREG(info.st_mode)) {
            throw DatabaseError(0, 0,
                QStringLiteral("Plim's history file \"%1\" is not a regular file. Move it away to start a new "
                               "history.")
                    .arg(path));
        }
    }
}

// Files made by an older version, copied in, or opened up by hand are made private again at
// every open. The mode is changed only when it is wrong, and never through a link (one put in
// a file's place since it was looked at).
void makePrivate(const QString& root, const QStringList& paths)
{
    for (const QString& path : paths) {
        const QByteArray name = QFile::encodeName(path);
        struct stat info { };
        if (::lstat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 07777) == 0600) {
            continue;
        }
        if (::fchmodat(AT_FDCWD, name.constData(), 0600, AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT) {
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
        if (auto readable = openReadOnly(paths, configuration, log)) {
            Logger(log, QStringLiteral("database"))
                .notice(QStringLiteral("history open for reading only: its disk (\"%1\") is read-only")
                            .arg(paths.root));
            return std::move(*readable);
        }
        refuseReadOnlyDisk(paths.root);
    }
    const QString path = paths.database();
    refuseAnythingButFiles(databaseFiles(path));
    Logger logger(log, QStringLiteral("database"));
    try {
        return openWritable(paths, configuration, log);
    } catch (const DatabaseError& error) {
        if (error.resultCode() == SQLITE_CORRUPT) {
            // Every copy would fail on the damaged pages for good. The file is kept for whatever
            // can still be read from it, and a new history starts in its place.
            logger.error(QStringLiteral("the history is damaged: %1").arg(error.message()));
            const QString aside = setAsideDamaged(path);
            logger.error(QStringLiteral("damaged history set aside as %1; starting a new one").arg(aside));
            AppDatabase fresh = openWritable(paths, configuration, log);
            fresh.m_damagedFileSetAside = aside;
            return fresh;
        }
        if (!error.isStorageFull() && !isDiskNearlyFull(paths.root)) {
            throw;
        }
        // A full disk stops the history, not the program: what is there is read, and nothing is
        // added until the program starts with room again.
        logger.error(QStringLiteral("cannot open the history for writing, its disk is full: %1").arg(error.message()));
        std::optional<AppDatabase> readable = openReadOnly(paths, configuration, log);
        if (!readable) {
            logger.error(QStringLiteral("going without a history until there is room on the disk"));
            readable = AppDatabase(inMemory().m_writer, ReadOnly {});
        }
        readable->m_diskFull = true;
        return std::move(*readable);
    }
}

AppDatabase AppDatabase::openWritable(const AppPaths& paths, const DatabaseConfiguration& configuration, Log& log)
{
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
    AppDatabase database(std::move(pool));
    // Damage in the full-text index only shows when a statement first builds the index's table
    // on a connection, which every copy does: find it now, while it can still be dealt with.
    database.m_writer->read([](DatabaseConnection& db) {
        db.fetchInt64s(QStringLiteral("SELECT rowid FROM clip_fts LIMIT 1"));
        return 0;
    });
    return database;
}

// Nothing on a read-only (or full) disk can change (not even SQLite's journal files can be made
// there), so a file whose changes all lie in it is read as it lies; one with a WAL file left
// beside it by a program that ended without folding it in is read with it, which SQLite can do
// without writing when its index file is there too. Null when it cannot be read that way.
std::optional<AppDatabase> AppDatabase::openReadOnly(
    const AppPaths& paths, const DatabaseConfiguration& configuration, Log& log)
{
    const QString path = paths.database();
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    // A WAL file with nothing in it (one a failed open just made) has nothing to add.
    const bool hasWal = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
    std::shared_ptr<DatabaseQueue> queue;
    std::optional<QString> stored;
    try {
        queue = std::make_shared<DatabaseQueue>(path, configuration,
            hasWal ? DatabaseConnection::Access::readOnly : DatabaseConnection::Access::unchangingFile);
        stored = queue->read([](DatabaseConnection& db) { return storedSchemaVersion(db); });
    } catch (const DatabaseError& error) {
        Logger(log, QStringLiteral("database"))
            .error(QStringLiteral("cannot read the history without writing: %1").arg(error.message()));
        return std::nullopt;
    }
    refuseNewerSchema(stored);
    // An older format would have to be migrated, which writes.
    const std::optional<std::int64_t> version = stored ? decimalInteger(*stored) : std::nullopt;
    if (version != Schema::currentVersion) {
        return std::nullopt;
    }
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
