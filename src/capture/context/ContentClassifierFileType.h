#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace plim::ContentClassifier {

// The type of a file as its name's extension gives it, with the few families the classifier asks
// about. Types come from the desktop's shared MIME database (by extension only, never by looking
// into a file), completed by our own list of source-code extensions the database does not know.
// Only data types are given: no extension names a folder here, so a folder is known by its
// directory path alone.
struct FileType {
    enum class Family { image, sourceCode, audio, movie };

    QString identifier; // the MIME type name, e.g. "image/png"
    QString localizedDescription; // in the user's language where the database has it
    bool isImage = false;
    bool isSourceCode = false;
    bool isAudio = false;
    bool isMovie = false;

    bool operator==(const FileType&) const = default;

    bool conformsTo(Family family) const;

    // The type of a file name's extension ("png", case ignored); none for an empty extension or
    // one that names no data type.
    static std::optional<FileType> forExtension(const QString& extension);

    // The extension of the URL's path: what follows the last "." of its last component (trailing
    // slashes ignored); empty when the name has none or is only a leading-dot name.
    static QString pathExtension(const QUrl& url);

    // forExtension of the URL's path extension; the scheme and the rest of the URL do not count.
    static std::optional<FileType> of(const QUrl& url);
};

} // namespace plim::ContentClassifier
