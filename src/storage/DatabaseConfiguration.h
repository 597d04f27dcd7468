#pragma once

#include <QString>
#include <QStringList>

namespace plim {

// How the access layer sets up each connection it opens.
struct DatabaseConfiguration {
    enum class BusyMode {
        immediateError, // a locked file fails at once with SQLITE_BUSY
        timeout, // retry for up to busyTimeoutSeconds, then fail with SQLITE_BUSY
    };

    // Names the database in error messages; empty for none.
    QString label;
    bool foreignKeysEnabled = true;
    BusyMode busyMode = BusyMode::immediateError;
    double busyTimeoutSeconds = 0;
    // Reader connections of a pool, opened as reads need them (at least 1).
    int maximumReaderCount = 5;
    // Run, in order, by every new connection before anything else (after the settings above).
    QStringList prepareStatements;

    bool operator==(const DatabaseConfiguration&) const = default;
};

} // namespace plim
