#pragma once

#include "storage/DatabaseConnection.h"
#include "storage/DatabaseMigrator.h"

namespace plim {

// The one definition of the history database's format: its tables, indexes, full-text table
// and triggers, reached through two ordered migrations. The schema only moves forward.
class Schema {
public:
    Schema() = delete;

    static constexpr int currentVersion = 2;

    // "v1" then "v2".
    static const DatabaseMigrator& migrator();

    // Each runs inside its migration's transaction; throws DatabaseError.
    static void migrateV1(DatabaseConnection& db);
    static void migrateV2(DatabaseConnection& db);

    // The script of "v1", as it runs.
    static const QString& v1Script();
};

} // namespace plim
