/*
 * Holds the SQL that creates and upgrades the history database, and lists the steps in the order
 * they apply. The v1 script makes the tables and indexes, then the full-text table, then the
 * triggers that feed it. The first two steps also write the stored version, and the last one hands
 * its work to FullTextRebuild.
 */
#include "storage/Schema.h"

#include "storage/FullTextRebuild.h"

namespace plim {

const QString& Schema::fullTextTriggers()
{
    // The full-text table reads its content from clips and keeps no copy, so removing an entry
    // takes the special 'delete' insert with exactly the text that was indexed; any other text
    // would leave stale words behind. An update is therefore a delete with the old text, then an
    // insert of the new. The OF clause skips updates that do not set searchable_text, such as
    // pinning a clip.
    static const QString triggers = QStringLiteral(R"sql(CREATE TRIGGER clips_ai AFTER INSERT ON clips BEGIN
    INSERT INTO clip_fts(rowid, searchable_text)
    VALUES (new.id, new.searchable_text);
END;
CREATE TRIGGER clips_ad AFTER DELETE ON clips BEGIN
    INSERT INTO clip_fts(clip_fts, rowid, searchable_text)
    VALUES ('delete', old.id, old.searchable_text);
END;
CREATE TRIGGER clips_au AFTER UPDATE OF searchable_text ON clips BEGIN
    INSERT INTO clip_fts(clip_fts, rowid, searchable_text)
    VALUES ('delete', old.id, old.searchable_text);
    INSERT INTO clip_fts(rowid, searchable_text)
    VALUES (new.id, new.searchable_text);
END;)sql");
    return triggers;
}

// The triggers are appended last because CREATE TRIGGER needs the clips table to exist. They are
// part of this text, so editing fullTextTriggers() also changes what v1 creates.
const QString& Schema::v1Script()
{
    // Kept exactly as first shipped: files in the field were made by this text.
    static const QString script = QStringLiteral(R"sql(CREATE TABLE clips (
    id                 INTEGER PRIMARY KEY,
    uuid               TEXT NOT NULL UNIQUE,
    kind               TEXT NOT NULL,       -- text/image/url/file/mixed
    source_bundle      TEXT,
    source_title       TEXT,
    source_url         TEXT,
    text_content       TEXT,
    ocr_text           TEXT,
    selected_text      TEXT,
    selector           TEXT,
    pdf_page           INTEGER,
    pdf_section        TEXT,
    structured_json    TEXT,                -- versioned JSON for adapter extras
    searchable_text    TEXT NOT NULL DEFAULT '',
    content_hash       TEXT NOT NULL,
    created_at_ms      INTEGER NOT NULL,
    last_copied_at_ms  INTEGER NOT NULL,
    is_pinned          INTEGER NOT NULL DEFAULT 0,
    ocr_status         TEXT NOT NULL DEFAULT 'none'
                         CHECK (ocr_status IN ('none','pending','complete','failed'))
);

CREATE INDEX idx_clips_recent ON clips(last_copied_at_ms DESC);
CREATE INDEX idx_clips_hash ON clips(content_hash);
CREATE INDEX idx_clips_kind ON clips(kind, last_copied_at_ms DESC);

CREATE TABLE clip_assets (
    id               INTEGER PRIMARY KEY,
    clip_id          INTEGER NOT NULL REFERENCES clips(id) ON DELETE CASCADE,
    role             TEXT NOT NULL,   -- original/thumbnail/derived
    mime_type        TEXT NOT NULL,
    relative_path    TEXT NOT NULL,
    content_hash     TEXT NOT NULL,
    byte_size        INTEGER NOT NULL,
    pixel_width      INTEGER,
    pixel_height     INTEGER,
    UNIQUE(clip_id, role, relative_path)
);

CREATE TABLE schema_metadata (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

CREATE VIRTUAL TABLE clip_fts USING fts5(
    searchable_text,
    content='clips', content_rowid='id',
    tokenize='unicode61', prefix='2 3'
);

)sql") + fullTextTriggers();
    return script;
}

void Schema::migrateV1(DatabaseConnection& db)
{
    db.execute(v1Script());
    db.execute(QStringLiteral("INSERT INTO schema_metadata(key, value) VALUES ('schema_version', ?)"),
        { QStringLiteral("1") });
}

void Schema::migrateV2(DatabaseConnection& db)
{
    // SQLite accepts a new NOT NULL column only with a non-null default; with this one, clips
    // already stored count as copied once.
    db.execute(QStringLiteral("ALTER TABLE clips ADD COLUMN copy_count INTEGER NOT NULL DEFAULT 1"));
    db.execute(QStringLiteral("UPDATE schema_metadata SET value = '2' WHERE key = 'schema_version'"));
}

void Schema::migrateV3(DatabaseConnection& db)
{
    // SQLite uses a partial index just for queries whose own condition implies the index's, so
    // look-ups must state the role. The last index carries width and height as well, so a size can
    // be answered without reading the table.
    db.execute(QStringLiteral(
        "CREATE INDEX idx_clips_page ON clips(is_pinned DESC, last_copied_at_ms DESC);\n"
        "CREATE INDEX idx_clips_kind_page ON clips(kind, is_pinned DESC, last_copied_at_ms DESC);\n"
        "CREATE INDEX idx_assets_thumbnail ON clip_assets(clip_id) WHERE role = 'thumbnail';\n"
        "CREATE INDEX idx_assets_original_size ON clip_assets(clip_id, pixel_width, pixel_height) "
        "WHERE role = 'original';"));
}

void Schema::migrateV4(DatabaseConnection& db)
{
    // FTS5 fixes the prefix lengths when the table is created, and v1 chose '2 3', so adding 4
    // takes a rebuild rather than an ALTER.
    FullTextRebuild::begin(db, QStringLiteral("prefix='2 3 4'"));
}

const DatabaseMigrator& Schema::migrator()
{
    // Built on the first call and shared from then on. A new step belongs after the last one,
    // since existing files have already been through the earlier steps.
    static const DatabaseMigrator migrator = [] {
        DatabaseMigrator result;
        result.registerMigration(QStringLiteral("v1"), &Schema::migrateV1);
        result.registerMigration(QStringLiteral("v2"), &Schema::migrateV2);
        result.registerMigration(QStringLiteral("v3"), &Schema::migrateV3);
        result.registerMigration(QStringLiteral("v4"), &Schema::migrateV4);
        return result;
    }();
    return migrator;
}

} // namespace plim
