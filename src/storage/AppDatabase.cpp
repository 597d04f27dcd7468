#include "storage/AppDatabase.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "storage/DatabasePool.h"
#include "storage/DatabaseQueue.h"
#include "storage/Schema.h"

#include <QFile>

#include <charconv>
#include <fcntl.h>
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

} // namespace

AppDatabase AppDatabase::open(const AppPaths& paths, Log& log)
{
    createFolders(paths.root, 0700);
    const QString path = paths.database();
    createPrivateFile(path);

    DatabaseConfiguration configuration;
    configuration.label = QStringLiteral("Plim");
    configuration.foreignKeysEnabled = true;
    configuration.busyMode = DatabaseConfiguration::BusyMode::timeout;
    configuration.busyTimeoutSeconds = 5.0;
    configuration.maximumReaderCount = 4;
    // SQLite keeps 2 MiB of pages per connection by default: less than one page of search
    // results and its clips' rows, their pictures' rows and the full-text index need together,
    // so each search would read its pages from the file again. 8 MiB holds them.
    configuration.prepareStatements
        = { QStringLiteral("PRAGMA synchronous = NORMAL"), QStringLiteral("PRAGMA cache_size = -8192") };
    auto pool = std::make_shared<DatabasePool>(path, configuration);

    const std::optional<QString> mode = pool->read(
        [](DatabaseConnection& db) { return db.fetchOneText(QStringLiteral("PRAGMA journal_mode")); });
    if (!mode || mode->toLower() != QStringLiteral("wal")) {
        Logger(log, QStringLiteral("database"))
            .error(QStringLiteral("Expected WAL journal mode, got %1")
                       .arg(mode.value_or(QStringLiteral("nil"))));
    }
    return AppDatabase(std::move(pool));
}

AppDatabase::AppDatabase(std::shared_ptr<DatabaseWriter> writer)
    : m_writer(std::move(writer))
{
    Schema::migrator().migrate(*m_writer);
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
