#pragma once

#include "model/Error.h"

#include <QString>

namespace plim {

// The data root could not be found or created.
class AppPathsError : public Error {
public:
    using Error::Error;
};

// Where the program keeps its data. Folder locations end with "/"; asking for a location creates
// nothing: whoever writes into a folder creates it. Made once at start-up, then only read.
struct AppPaths {
    QString root; // absolute, ends with "/"

    // `rootPath` is made absolute and gets its trailing "/".
    explicit AppPaths(const QString& rootPath);

    // The folder "Plim" in the per-user data location ($XDG_DATA_HOME, else ~/.local/share),
    // created with any missing parents. The root is private to the user (0700): an existing one
    // of ours with looser permissions is tightened, since it holds the clipboard history. Does
    // not create the folders below the root. Throws AppPathsError; runs on the calling thread.
    static AppPaths makeDefault();

    bool operator==(const AppPaths&) const = default;

    QString database() const; // "plim.sqlite": the history database
    QString media() const; // "media/"
    QString cache() const; // "cache/"
    QString pdfCache() const; // "cache/pdf/"
    QString logs() const; // "logs/"
};

} // namespace plim
