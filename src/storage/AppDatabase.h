#pragma once

#include "model/AppPaths.h"
#include "storage/DatabaseConfiguration.h"
#include "storage/DatabaseWriter.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace plim {

class Log;

// The clipboard history's database: "plim.sqlite" in the data root, migrated to
// Schema::currentVersion on opening. The service container opens it once at launch and keeps it;
// the clip repository and the search service share its writer. Holds no state of its own and may
// be used from any thread; copies share the writer.
class AppDatabase {
public:
    // Creates the data root when missing (0700, with its parents), makes "plim.sqlite" and its
    // "-wal" and "-shm" files private to the user (0600) on every open, refuses a file whose
    // schema is newer than this program knows without writing to it, opens the pool on
    // "plim.sqlite" (label "Plim", foreign keys on, 5 s busy wait, up to 4 readers, every
    // connection "PRAGMA synchronous = NORMAL" and a page cache of cacheKiB), logs "Expected WAL
    // journal mode, got …" to the "database" category when the file is not in WAL mode, and
    // migrates. A data root on a disk mounted read-only holds a history that can still be read:
    // its file is opened for reading only, on one connection, as it lies (nothing is made
    // private, migrated or written; every write throws), and isReadOnly() says so. Throws
    // AtomicFileError when the data root cannot be made, DatabaseError when a read-only disk
    // holds no history this version can read as it is (none, or an older format that needs
    // migrating), a file cannot be made private, the schema is newer, the pool cannot be opened,
    // the journal mode cannot be read or a migration fails; the messages of the first three are
    // written for the user (a read-only disk is told as such, never as a file that could not be
    // made private).
    //
    // Only regular files are opened: a "plim.sqlite", "-wal" or "-shm" that is a symbolic link or
    // anything else (a pipe, a device) is refused with DatabaseError, and no mode is changed
    // through a link. A file whose pages are damaged (SQLite reports it corrupt on opening,
    // migrating, or building the full-text index's table) is renamed with its journal files to
    // "plim.sqlite.damaged-<ms since 1970 of its last change>", never deleted, and a new history is started;
    // damagedFileSetAside() then says where it went. When the open fails and the disk is full,
    // the history is opened for reading only as on a read-only disk, or, when that cannot be done,
    // an empty one that can only be read stands in; isDiskFull() then says so.
    static AppDatabase open(const AppPaths& paths, Log& log);
    // The page cache of each connection, in KiB.
    static constexpr int cacheKiB = 16 * 1024;

    // Stores `writer` and migrates it; throws the migration's error, or DatabaseError without
    // writing when the stored schema version is newer than Schema::currentVersion.
    explicit AppDatabase(std::shared_ptr<DatabaseWriter> writer);

    // A new private in-memory database on one connection (foreign keys on, no busy wait),
    // migrated the same way.
    static AppDatabase inMemory();

    const std::shared_ptr<DatabaseWriter>& writer() const { return m_writer; }
    // Whether the history can only be read (its disk is read-only): nothing can be added or
    // removed.
    bool isReadOnly() const { return m_readOnly; }
    // Whether the history is read-only because its disk was full when it was opened.
    bool isDiskFull() const { return m_diskFull; }
    // Where a damaged history file was moved when this one was started in its place.
    const std::optional<QString>& damagedFileSetAside() const { return m_damagedFileSetAside; }

    // The version stored in schema_metadata; none when the row is missing or its value is not a
    // decimal integer (an optional sign, then digits, within 64 bits). Throws DatabaseError.
    std::optional<std::int64_t> schemaVersion() const;

    // Whether "PRAGMA quick_check" answers "ok". Throws DatabaseError.
    bool quickCheck() const;

private:
    struct ReadOnly { };
    // Stores `writer`, which can only read, after checking that its schema is the current one.
    AppDatabase(std::shared_ptr<DatabaseWriter> writer, ReadOnly);
    static std::optional<AppDatabase> openReadOnly(
        const AppPaths& paths, const DatabaseConfiguration& configuration, Log& log);
    static AppDatabase openWritable(const AppPaths& paths, const DatabaseConfiguration& configuration, Log& log);

    std::shared_ptr<DatabaseWriter> m_writer;
    bool m_readOnly = false;
    bool m_diskFull = false;
    std::optional<QString> m_damagedFileSetAside;
};

} // namespace plim
