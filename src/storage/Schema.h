#pragma once

#include "storage/DatabaseConnection.h"
#include "storage/DatabaseMigrator.h"

namespace plim {

// The one definition of the history database's format: its tables, indexes, full-text table
// and triggers, reached through ordered migrations. The schema only moves forward.
//
// currentVersion is the version of the tables and columns, stored in schema_metadata. "v3" only
// adds indexes: a file that has them reads the same to a program that does not know them, so it
// leaves the stored version at 2 and such a program keeps opening the file. "v4" only changes
// how the full-text table indexes the same text, and leaves it at 2 too.
class Schema {
public:
    Schema() = delete;

    static constexpr int currentVersion = 2;

    // "v1", "v2", "v3", then "v4".
    static const DatabaseMigrator& migrator();

    // Each runs inside its migration's transaction; throws DatabaseError.
    static void migrateV1(DatabaseConnection& db);
    static void migrateV2(DatabaseConnection& db);
    // The indexes that serve the history list's order (pinned first, then latest copy first)
    // with and without a kind filter, so a page reads only its own rows instead of sorting the
    // whole history; and two small ones for the picture look-ups of every summary (which clips
    // have a thumbnail, the size of an original), which the unique index over every asset's
    // path answers only by reading far more pages of it.
    static void migrateV3(DatabaseConnection& db);
    // Begins giving the full-text table prefix indexes of 4 characters beside those of 2 and 3,
    // so a search for a word's first four letters reads its newest matches without merging the
    // lists of every word that starts with them. A history with clips is reindexed in the
    // background (FullTextRebuild); an empty one at once.
    static void migrateV4(DatabaseConnection& db);

    // The script of "v1", as it runs.
    static const QString& v1Script();
    // The three triggers, part of "v1", that keep "clip_fts" in step with the clips' text.
    static const QString& fullTextTriggers();
};

} // namespace plim
