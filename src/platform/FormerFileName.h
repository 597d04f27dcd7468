#pragma once

#include <QString>

namespace plim {

// Files the program named after the application id it used before ("app.plim.mac"): the settings
// file and the autostart entry. At a start they are renamed to the present id's name, once, so a
// user loses nothing of what they set.
class FormerFileName {
public:
    FormerFileName() = delete;

    static inline const QString formerIdentifier = QStringLiteral("app.plim.mac");

    enum class Outcome {
        nothingToMove, // no file under the former name
        moved,
        keptBoth, // a file under the present name already exists and wins; the former one stays as it is
        failed, // the rename was refused; the former file stays as it was
    };

    // Renames `formerPath` to `path` when there is a file at the first and none at the second.
    // The rename is one step within the folder, so a crash leaves the one file or the other.
    // Any thread; synchronous.
    static Outcome moveOver(const QString& formerPath, const QString& path);
};

} // namespace plim
