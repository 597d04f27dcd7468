#pragma once

#include "platform/Defaults.h"
#include "platform/Log.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plim {

// The program's user defaults: one JSON object in a file, each key mapped to its typed value,
//   { "clipboard.historyPaused": { "type": "bool", "value": false },
//     "storage.retentionPolicy": { "type": "data", "value": "eyJtYXhB..." } }
// with the types "bool", "integer", "double" (non-finite ones as "nan", "inf", "-inf"),
// "string", "data" (base64) and "stringList", so every value comes back with the type it was
// stored with.
//
// A file that is not a JSON object, is larger than `maximumFileBytes` or nests deeper than
// `maximumDepth`, is renamed aside to "<file>.damaged-<ms since 1970>" and reported; the store
// then starts empty. Anything but a regular file (a pipe, a device) is opened without blocking
// and not read. A single entry of unknown or ill-typed form (one a newer version wrote), or whose
// key or value the parser cannot hold (a number beyond the double range), is left out of the
// values but kept with the text it was written with: every save writes it back unchanged until
// the program stores a value of its own under that key. At most `maximumUnreadEntries` are kept,
// and they are logged once, as a count. An entry that is not JSON at all (`"k":,`), or one beyond
// that bound, is left out of the file, which is first copied whole to "<file>.damaged-<ms>" and
// then saved at once without them.
// Saving writes the file in one pass and never beyond `maximumFileBytes` (kept entries that no
// longer fit go to such a copy); it replaces the file atomically, mode 0600, in a folder made
// with mode 0700; a failed save is reported, not thrown. Nothing here is fatal.
// Used from the main thread (through `Defaults`).
class JsonFileDefaultsStore final : public DefaultsStore {
public:
    // Settings take a few kilobytes; a file far beyond that would stall every start and every
    // change, which rewrites all of it.
    static constexpr qint64 maximumFileBytes = 4 * 1024 * 1024;
    // No version writes values nested more than a few levels.
    static constexpr int maximumDepth = 256;
    // Far more keys than any version has, few enough that keeping them costs nothing.
    static constexpr std::size_t maximumUnreadEntries = 1000;

    JsonFileDefaultsStore(QString filePath, Log& log);
    JsonFileDefaultsStore(const JsonFileDefaultsStore&) = delete;
    JsonFileDefaultsStore& operator=(const JsonFileDefaultsStore&) = delete;

    std::map<QString, DefaultsValue> load() override;
    void save(const std::map<QString, DefaultsValue>& values) override;

    const QString& filePath() const { return m_filePath; }

    // "$XDG_CONFIG_HOME/Plim", or "~/.config/Plim" when that is unset or not absolute.
    static QString defaultConfigDirectory();

    // The application's own store, "<configDir>/app.plim.Plim.json".
    static std::unique_ptr<JsonFileDefaultsStore> openStandard(const QString& configDir, Log& log);

    // The suite `suiteName`, "<configDir>/<suiteName>.json"; null for a name the platform
    // refuses (see isAcceptableDefaultsSuiteName).
    static std::unique_ptr<JsonFileDefaultsStore> openSuite(
        const QString& configDir, const QString& suiteName, Log& log);

private:
    // An entry as it stands in the file: its key's string token and its value's text.
    struct UnreadEntry {
        std::string keyToken;
        std::string valueText;
        // The key, when its token reads.
        std::optional<QString> key;
    };

    void setAside(const QString& reason);
    // Writes `bytes` to a fresh "<file>.damaged-…" beside the file; its path, or empty (reported)
    // when that fails.
    QString copyAside(const QByteArray& bytes);
    QString asidePath() const;

    QString m_filePath;
    Logger m_log;
    std::vector<UnreadEntry> m_unread;
};

} // namespace plim
