/*
 * Turns a file name's extension into a MIME type, a description and a set of family flags. A URL
 * is first cut down to its extension; that is looked up in a short built-in table of source-code
 * extensions, and only when it is not there in the desktop's MIME database. The flags are settled
 * at that point, from the type's own name and its ancestors, so asking for a family later merely
 * reads one of them. No step opens the file or needs it to exist.
 */
#include "capture/context/ContentClassifierFileType.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>

#include <array>

namespace plim::ContentClassifier {

namespace {

// Source code by MIME type: the database's text types for programming languages. Scripts and
// markup that are documents rather than programs (HTML, Markdown) are not listed.
const QStringList& sourceCodeTypes()
{
    // Built on the first call and shared afterwards; the language makes the initialisation of a
    // local static thread-safe, so callers on several threads need no lock.
    static const QStringList types {
        QStringLiteral("text/x-csrc"),
        QStringLiteral("text/x-chdr"),
        QStringLiteral("text/x-c++src"),
        QStringLiteral("text/x-c++hdr"),
        QStringLiteral("text/x-objcsrc"),
        QStringLiteral("text/x-objc++src"),
        QStringLiteral("text/x-csharp"),
        QStringLiteral("text/x-java"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-python"),
        QStringLiteral("text/x-ruby"),
        QStringLiteral("application/x-ruby"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("application/x-php"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("text/javascript"),
        QStringLiteral("application/javascript"),
        QStringLiteral("application/x-typescript"),
        QStringLiteral("text/x-go"),
        QStringLiteral("text/rust"),
        QStringLiteral("text/x-rust"),
        QStringLiteral("text/x-kotlin"),
        QStringLiteral("text/x-scala"),
        QStringLiteral("text/x-swift"),
        QStringLiteral("text/x-lua"),
        QStringLiteral("text/x-haskell"),
        QStringLiteral("text/x-ocaml"),
        QStringLiteral("text/x-pascal"),
        QStringLiteral("text/x-fortran"),
        QStringLiteral("text/x-sql"),
        QStringLiteral("application/sql"),
        QStringLiteral("text/x-cmake"),
        QStringLiteral("text/x-makefile"),
        QStringLiteral("text/x-dsrc"),
        QStringLiteral("text/x-erlang"),
        QStringLiteral("text/x-elixir"),
        QStringLiteral("text/x-r"),
        QStringLiteral("text/x-matlab"),
        QStringLiteral("text/x-vala"),
        QStringLiteral("text/x-tcl"),
    };
    return types;
}

// Plain character pointers let the table be constexpr; QStrings are made only for the entry that
// matches. Keep extensions in lower case, since the lookup lowers its input before comparing.
struct OwnSourceType {
    const char* extension;
    const char* identifier;
    const char* description;
};

// Extensions that some MIME databases leave out or give to something else ("ts" is also a video
// stream there); these are taken as source code first.
constexpr std::array ownSourceTypes {
    OwnSourceType { "swift", "text/x-swift", "Swift source code" },
    OwnSourceType { "ts", "application/x-typescript", "TypeScript source code" },
    OwnSourceType { "tsx", "application/x-typescript", "TypeScript source code" },
    OwnSourceType { "jsx", "text/javascript", "JavaScript source code" },
    OwnSourceType { "kt", "text/x-kotlin", "Kotlin source code" },
    OwnSourceType { "kts", "text/x-kotlin", "Kotlin source code" },
    OwnSourceType { "rs", "text/rust", "Rust source code" },
    OwnSourceType { "go", "text/x-go", "Go source code" },
    OwnSourceType { "m", "text/x-objcsrc", "Objective-C source code" },
    OwnSourceType { "mm", "text/x-objc++src", "Objective-C++ source code" },
    OwnSourceType { "zig", "text/x-zig", "Zig source code" },
    OwnSourceType { "dart", "text/x-dart", "Dart source code" },
};

bool isSourceCodeType(const QMimeType& type)
{
    const QStringList& listed = sourceCodeTypes();
    if (listed.contains(type.name()))
        return true;
    // A type that the database derives from a listed one counts as source code too, so a dialect
    // need not be listed when its parent is.
    for (const QString& ancestor : type.allAncestors())
        if (listed.contains(ancestor))
            return true;
    return false;
}

// The prefix must end in a slash, as in "image/", so that it matches the whole media part of the
// name. Ancestors count as well, which catches types filed under another name but derived from
// that family.
bool hasFamily(const QMimeType& type, const QString& prefix)
{
    if (type.name().startsWith(prefix))
        return true;
    for (const QString& ancestor : type.allAncestors())
        if (ancestor.startsWith(prefix))
            return true;
    return false;
}

} // namespace

bool FileType::conformsTo(Family family) const
{
    switch (family) {
    case Family::image:
        return isImage;
    case Family::sourceCode:
        return isSourceCode;
    case Family::audio:
        return isAudio;
    case Family::movie:
        return isMovie;
    }
    // Reached only by a value outside the enumerators, since each of them returns above. A new
    // family needs its own case, or it would match nothing.
    return false;
}

std::optional<FileType> FileType::forExtension(const QString& extension)
{
    if (extension.isEmpty())
        return std::nullopt;
    // Lets "TS" or "Rs" find their entries. The database lookup further down gets the extension as
    // it was given.
    const QString lowered = extension.toLower();
    for (const OwnSourceType& own : ownSourceTypes) {
        if (lowered == QLatin1String(own.extension)) {
            FileType type { QString::fromLatin1(own.identifier), QString::fromLatin1(own.description) };
            // The other flags stay false, so "ts" never counts as a movie, whatever the database
            // says about that extension.
            type.isSourceCode = true;
            // The database's own wording, in the user's language, where it knows the type.
            const QMimeType known = QMimeDatabase().mimeTypeForName(type.identifier);
            // The English description from the table stays when the database does not know the
            // type or has no words for it. The identifier and the flag are not touched.
            if (known.isValid() && !known.comment().isEmpty())
                type.localizedDescription = known.comment();
            return type;
        }
    }
    // Only the extension counts: a fixed stem keeps whole-name patterns ("Makefile") out.
    const QMimeType mime
        = QMimeDatabase().mimeTypeForFile(QStringLiteral("plim.") + extension, QMimeDatabase::MatchExtension);
    // Qt answers an unknown extension with its default type, application/octet-stream, which is
    // valid but tells nothing, so it counts as no type. Names under "inode/" stand for directories
    // and other file system objects, not for data.
    if (!mime.isValid() || mime.isDefault() || mime.name().startsWith(QStringLiteral("inode/")))
        return std::nullopt;
    FileType type { mime.name(), mime.comment() };
    // The flags are found independently, so a type may belong to several families at once or to
    // none. With none set it is still returned, and its description can be used.
    type.isImage = hasFamily(mime, QStringLiteral("image/"));
    type.isAudio = hasFamily(mime, QStringLiteral("audio/"));
    type.isMovie = hasFamily(mime, QStringLiteral("video/"));
    type.isSourceCode = isSourceCodeType(mime);
    return type;
}

QString FileType::pathExtension(const QUrl& url)
{
    // The path leaves out the query and the fragment, so "/media/clip.mp4?x=1#t=3" still gives
    // "mp4".
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    // Without a slash lastIndexOf gives -1, and adding 1 starts at 0, so the whole path is the
    // name.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // -1 means no dot and 0 a leading-dot name such as ".profile"; neither has an extension. In
    // "archive.tar.gz" the last dot is at 11, which gives "gz". A name ending in a dot gives an
    // empty extension.
    if (dot <= 0)
        return {};
    return name.mid(dot + 1);
}

std::optional<FileType> FileType::of(const QUrl& url)
{
    return forExtension(pathExtension(url));
}

} // namespace plim::ContentClassifier
