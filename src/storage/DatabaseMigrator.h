#pragma once

#include "storage/DatabaseConnection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace plim {

class DatabaseWriter;

// An ordered list of named schema steps. Applying it runs, in order, each step whose name the
// database does not yet record as applied, each in a write transaction of its own together with
// the record of its name; a step that throws is rolled back, stops the migration and its error
// is rethrown, while the steps before it stay applied.
//
// The record is the table "applied_migrations" (identifier TEXT PRIMARY KEY) in the same file.
class DatabaseMigrator {
public:
    using Migration = std::function<void(DatabaseConnection&)>;

    // Throws DatabaseError for an identifier that is already registered.
    void registerMigration(const QString& identifier, Migration migration);

    QStringList identifiers() const;

    // Throws what a step throws, or DatabaseError.
    void migrate(DatabaseWriter& writer) const;

    // The identifiers `db` records as applied, in the order they were applied.
    static QStringList appliedIdentifiers(DatabaseConnection& db);

private:
    struct Step {
        QString identifier;
        Migration migration;
    };
    std::vector<Step> m_steps;
};

} // namespace plim
