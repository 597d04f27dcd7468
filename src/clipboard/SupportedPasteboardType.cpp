/*
 * Holds the identifier strings by which representations are looked up, and a small table that
 * gives each image type its file extension and MIME type. Both lookups go through namesOf and fall
 * back to a generic answer for an unknown type. The strings and lists are built during static
 * initialisation, so a static initialiser in another source file must not read them.
 */
#include "clipboard/SupportedPasteboardType.h"

#include <array>
#include <utility>

namespace plim {

const QString SupportedPasteboardType::fileURL = QStringLiteral("public.file-url");
const QString SupportedPasteboardType::url = QStringLiteral("public.url");
const QString SupportedPasteboardType::html = QStringLiteral("public.html");
const QString SupportedPasteboardType::plainText = QStringLiteral("public.utf8-plain-text");
const QString SupportedPasteboardType::png = QStringLiteral("public.png");
const QString SupportedPasteboardType::heic = QStringLiteral("public.heic");
const QString SupportedPasteboardType::jpeg = QStringLiteral("public.jpeg");
const QString SupportedPasteboardType::tiff = QStringLiteral("public.tiff");

const QStringList SupportedPasteboardType::textTypes {
    QStringLiteral("public.file-url"),
    QStringLiteral("public.url"),
    QStringLiteral("public.html"),
    QStringLiteral("public.utf8-plain-text"),
};

// The order decides which picture is kept: an item with both PNG and TIFF gives its PNG. A type
// added here needs a row in imageNames too, or its extension becomes "bin".
const QStringList SupportedPasteboardType::imageTypes {
    QStringLiteral("public.png"),
    QStringLiteral("public.heic"),
    QStringLiteral("public.jpeg"),
    QStringLiteral("public.tiff"),
};

namespace {

struct ImageNames {
    QLatin1StringView type;
    QLatin1StringView extension;
    QLatin1StringView mime;
};

// Tested in this order; the first equal identifier answers.
constexpr std::array imageNames {
    ImageNames { QLatin1StringView("public.png"), QLatin1StringView("png"), QLatin1StringView("image/png") },
    ImageNames {
        QLatin1StringView("public.jpeg"), QLatin1StringView("jpg"), QLatin1StringView("image/jpeg") },
    ImageNames {
        QLatin1StringView("public.heic"), QLatin1StringView("heic"), QLatin1StringView("image/heic") },
    ImageNames {
        QLatin1StringView("public.tiff"), QLatin1StringView("tiff"), QLatin1StringView("image/tiff") },
};

// Null for an unknown identifier; otherwise a pointer into the constant table, valid for the whole
// run.
const ImageNames* namesOf(const QString& imageType)
{
    for (const ImageNames& names : imageNames) {
        if (imageType == names.type) {
            return &names;
        }
    }
    return nullptr;
}

} // namespace

QString SupportedPasteboardType::fileExtension(const QString& imageType)
{
    const ImageNames* names = namesOf(imageType);
    return names ? QString(names->extension) : QStringLiteral("bin");
}

QString SupportedPasteboardType::mimeType(const QString& imageType)
{
    const ImageNames* names = namesOf(imageType);
    return names ? QString(names->mime) : QStringLiteral("application/octet-stream");
}

} // namespace plim
