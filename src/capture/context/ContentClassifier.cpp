/*
 * Sorts what was observed into a content type by trying rules in a fixed order and returning at
 * the first that fits. Classification splits on whether a media observation came along: one branch
 * looks at the pointed file, picture flag, role and document, the other looks for an audio or
 * video name among the URLs and then the title. Both rest on the file type that an extension
 * gives. The media branch also builds a time link, which needs a position and a URL that names a
 * media file. Nothing is kept between calls.
 */
#include "capture/context/ContentClassifier.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace plim::ContentClassifier {

namespace {

std::optional<QUrl> pointedFile(const AXObservation& observation)
{
    if (observation.pointed && observation.pointed->url && observation.pointed->url->isLocalFile())
        return observation.pointed->url;
    return std::nullopt;
}

bool hasDirectoryPath(const QUrl& url)
{
    // Only the trailing slash decides, without a look at the disk: "/home/docs/" is a folder,
    // while "/home/docs" goes on as a file.
    return url.path().endsWith(u'/');
}

std::optional<ContentType> roleType(const std::optional<QString>& role)
{
    if (!role)
        return std::nullopt;
    static const std::array tableRoles { QStringLiteral("AXTable"), QStringLiteral("AXOutline"),
        QStringLiteral("AXGrid"), QStringLiteral("AXRow") };
    for (const QString& table : tableRoles)
        if (*role == table)
            return ContentType::table;
    if (*role == QStringLiteral("AXList"))
        return ContentType::list;
    if (*role == QStringLiteral("AXLink"))
        return ContentType::link;
    return std::nullopt;
}

Result withoutMedia(const AXObservation& observation, Picture picture)
{
    // The pointed file comes before the picture rule, so a local "photo.png" under the pointer is
    // a file with an image description, not an image, even when picture is yes.
    if (const std::optional<QUrl> file = pointedFile(observation)) {
        if (hasDirectoryPath(*file))
            return { ContentType::folder, std::nullopt, file, std::nullopt };
        const std::optional<FileType> type = FileType::of(*file);
        return { ContentType::file, type ? std::optional(type->localizedDescription) : std::nullopt, file,
            std::nullopt };
    }
    if (picture == Picture::yes) {
        Result result { ContentType::image, std::nullopt, std::nullopt, std::nullopt };
        // A local URL has already returned above, so this one is remote. It only supplies the
        // format, and only when its extension names an image; the result is an image either way.
        if (observation.pointed && observation.pointed->url) {
            const std::optional<FileType> type = FileType::of(*observation.pointed->url);
            if (type && type->conformsTo(FileType::Family::image))
                result.format = type->localizedDescription;
        }
        return result;
    }
    if (observation.pointed) {
        if (const std::optional<ContentType> type = roleType(observation.pointed->role))
            return { *type, std::nullopt, std::nullopt, std::nullopt };
    }
    // The document lends its type alone: fileURL stays empty, and a document that is not source
    // code falls through to plain text.
    if (observation.documentURL && observation.documentURL->isLocalFile()) {
        const std::optional<FileType> type = FileType::of(*observation.documentURL);
        if (type && type->conformsTo(FileType::Family::sourceCode))
            return { ContentType::code, type->localizedDescription, std::nullopt, std::nullopt };
    }
    return {};
}

ContentType mediaKind(const FileType& type)
{
    // Whatever is not audio counts as video, so pass only types that mediaType has accepted.
    return type.conformsTo(FileType::Family::audio) ? ContentType::audio : ContentType::video;
}

Result withMedia(const AXObservation& observation, const MediaObservation& media)
{
    // The order is the priority. The pointed URL must be a local file, while the document and the
    // page may be remote.
    const std::array<std::optional<QUrl>, 3> candidates { pointedFile(observation), observation.documentURL,
        observation.pageURL };
    for (const std::optional<QUrl>& candidate : candidates) {
        if (!candidate)
            continue;
        const std::optional<FileType> type = mediaType(*candidate);
        if (!type)
            continue;
        Result result { mediaKind(*type), type->localizedDescription, candidate, std::nullopt };
        if (media.positionSeconds) {
            // With a plim moment the position is carried forward to it; without one it is used as
            // read. The dereference counts on positionAt giving a value whenever positionSeconds
            // is set.
            const double position = observation.plimMoment
                ? *media.positionAt(*observation.plimMoment, MediaObservation::Freeze::advancing)
                : *media.positionSeconds;
            result.timestampURL = timestampURL(*candidate, position,
                media.isFractional ? MediaContext::Tenths::shown : MediaContext::Tenths::omitted);
        }
        return result;
    }
    if (media.title) {
        // A title such as "talk.mp3" is wrapped as a file URL only so that its extension can be
        // read. It says nothing of where the file is, so no URL is returned.
        if (const std::optional<FileType> type = mediaType(QUrl::fromLocalFile(*media.title)))
            return { mediaKind(*type), type->localizedDescription, std::nullopt, std::nullopt };
    }
    return { ContentType::media, std::nullopt, std::nullopt, std::nullopt };
}

QString decimalText(double value, int tenthsDigits)
{
    std::array<char, 48> buffer {};
    // to_chars ignores the locale, so the fraction is set off by a point in every language. One
    // digit turns 75 into "75.0"; zero digits go through an integer and give "75".
    const std::to_chars_result written = tenthsDigits > 0
        ? std::to_chars(
            buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, tenthsDigits)
        : std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<std::int64_t>(value));
    return QString::fromLatin1(buffer.data(), written.ptr - buffer.data());
}

} // namespace

Result classify(
    const AXObservation& observation, Picture picture, const std::optional<MediaObservation>& media)
{
    // With media present the picture flag is not consulted.
    return media ? withMedia(observation, *media) : withoutMedia(observation, picture);
}

std::optional<FileType> mediaType(const QUrl& url)
{
    std::optional<FileType> type = FileType::of(url);
    if (type && (type->conformsTo(FileType::Family::audio) || type->conformsTo(FileType::Family::movie)))
        return type;
    return std::nullopt;
}

std::optional<QUrl> timestampURL(const QUrl& url, double seconds, MediaContext::Tenths tenths)
{
    if (!mediaType(url) || !url.isValid())
        return std::nullopt;
    // Positions come from other applications: refuse what no clock could show.
    if (!std::isfinite(seconds) || seconds > MediaContext::maximumSeconds)
        return std::nullopt;
    if (seconds < 0)
        seconds = 0;
    // The small addition keeps 2.9999999 from falling to the whole number below.
    const QString fragment = tenths == MediaContext::Tenths::shown
        ? QStringLiteral("t=") + decimalText(std::floor(seconds * 10 + 0.000001) / 10, 1)
        : QStringLiteral("t=") + decimalText(std::floor(seconds + 0.000001), 0);
    QUrl result = url;
    result.setFragment(fragment);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

} // namespace plim::ContentClassifier
