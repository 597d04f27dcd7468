/*
 * Runs named schema steps in registration order and remembers each one by a row in the database
 * itself. Registration only fills the list in memory. Migrating walks that list and, for each
 * step, opens one write transaction that makes the record table if needed, looks the name up, runs
 * the body and inserts the name.
 */
#include "storage/DatabaseMigrator.h"

#include "storage/DatabaseError.h"
#include "storage/DatabaseWriter.h"

namespace plim {

namespace {

void createRecord(DatabaseConnection& db)
{
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS applied_migrations (identifier TEXT NOT NULL PRIMARY KEY)"));
}

bool recordsTable(DatabaseConnection& db)
{
    return db
        .fetchOneBool(QStringLiteral("SELECT EXISTS(SELECT 1 FROM sqlite_master "
                                     "WHERE type = 'table' AND name = 'applied_migrations')"))
        .value_or(false);
}

} // namespace

void DatabaseMigrator::registerMigration(const QString& identifier, Migration migration)
{
    // The name is all a step is recorded under, so a second step with the same one would count as
    // applied and be skipped.
    if (identifiers().contains(identifier)) {
        throw DatabaseError::misuse(QStringLiteral("the migration %1 is already registered").arg(identifier));
    }
    m_steps.push_back(Step { identifier, std::move(migration) });
}

QStringList DatabaseMigrator::identifiers() const
{
    QStringList result;
    for (const Step& step : m_steps) {
        result.push_back(step.identifier);
    }
    return result;
}

QStringList DatabaseMigrator::appliedIdentifiers(DatabaseConnection& db)
{
    // Without the table the SELECT below would fail; its absence reads as nothing applied, and
    // nothing is created here.
    if (!recordsTable(db)) {
        return {};
    }
    return db.fetchTexts(QStringLiteral("SELECT identifier FROM applied_migrations ORDER BY rowid"));
}

void DatabaseMigrator::migrate(DatabaseWriter& writer) const
{
    for (const Step& step : m_steps) {
        // Checked inside the step's own transaction, so two processes migrating the same
        // file cannot both run a step.
        writer.write([&](DatabaseConnection& db) {
            createRecord(db);
            const bool applied
                = db.fetchOneBool(QStringLiteral(
                                      "SELECT EXISTS(SELECT 1 FROM applied_migrations WHERE identifier = ?)"),
                        { step.identifier })
                      .value_or(false);
            if (applied) {
                // Leaves only this step's lambda; the loop goes on with the next step.
                return;
            }
            step.migration(db);
            db.execute(QStringLiteral("INSERT INTO applied_migrations (identifier) VALUES (?)"),
                { step.identifier });
        });
    }
}

} // namespace plim
