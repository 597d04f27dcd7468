#pragma once

#include "model/Error.h"

#include <QString>

namespace plim {

// The data root could not be found or created, or is not safe to keep the history in (the
// message says which folder is wrong, and why, in words for the user).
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
    // of ours that others may only read is tightened, since it holds the clipboard history.
    // Refused: a root (or the folder a link there leads to) that is not the user's or that
    // other users may change, and any folder above it, up to the home folder, that is not the
    // user's or that other users may change without being sticky (outside the home folder,
    // folders of root's are fine too). Does not create the folders below the root. Throws
    // AppPathsError; runs on the calling thread.
    static AppPaths makeDefault();

    bool operator==(const AppPaths&) const = default;

    QString database() const; // "plim.sqlite": the history database
    QString media() const; // "media/"
    QString cache() const; // "cache/"
    QString pdfCache() const; // "cache/pdf/"
    QString logs() const; // "logs/"
};

} // namespace plim
