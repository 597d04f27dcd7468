/*
 * Works out the one-line title of a history row from its summary. title() prefers the preview's
 * first line for clips with context, then picks a rule by kind, and the helpers fall back step by
 * step until some text is found. Most of them rest on firstLine(), which walks the text by
 * grapheme, so cuts never split a user-perceived character. The code keeps no state between calls.
 */
#include "model/ClipTitle.h"

#include "model/TextHelpers.h"

#include <QTextBoundaryFinder>
#include <QUrl>

#include <array>
#include <charconv>

namespace plim::ClipTitle {

namespace {

// Every line-break scalar lies in the basic plane, so the first UTF-16 unit of a character
// decides.
bool isLineBreak(QChar unit)
{
    switch (unit.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QString decimal(std::int64_t number)
{
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room. to_chars ignores the locale, so no digit grouping appears.
    std::array<char, 24> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

} // namespace

std::optional<QString> firstLine(QStringView text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype lineStart = 0;
    qsizetype characterStart = 0;
    for (;;) {
        const qsizetype next = finder.toNextBoundary();
        const bool atEnd = next == -1;
        // At the end characterStart equals the text's length, so atEnd must be tested before
        // indexing. For two spaces, CR LF and "Hi", the break is seen at 2 with next at 4; the
        // blank line is skipped and the second line is the slice from 4 to 6.
        if (!atEnd && !isLineBreak(text[characterStart])) {
            characterStart = next;
            continue;
        }
        // A line ends before this break character (or at the end of the text).
        const QString collapsed = collapsingWhitespace(text.sliced(lineStart, characterStart - lineStart));
        if (!collapsed.isEmpty()) {
            // Cutting after collapsing keeps runs of white space from using up the limit.
            return graphemePrefix(collapsed, maxLength);
        }
        if (atEnd) {
            return std::nullopt;
        }
        lineStart = next;
        characterStart = next;
    }
}

QString linkTitle(QStringView text)
{
    const QString trimmed = trimmedOrNil(text).value_or(QString());
    const QUrl url(trimmed, QUrl::StrictMode);
    // A relative path has no scheme and a mail link has no host, so both are treated as plain text
    // below.
    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty()) {
        QString host = url.host();
        if (host.startsWith(QLatin1String("www."))) {
            host.remove(0, 4);
        }
        const QString path = url.path(QUrl::FullyDecoded);
        // A path shorter than two characters is either empty or the lone "/".
        return path.size() < 2 ? host : host + path;
    }
    return graphemePrefix(trimmed, maxLength);
}

std::optional<QString> fileTitle(QStringView text)
{
    const std::optional<QString> line = firstLine(text);
    if (!line || !line->contains(QLatin1Char('/'))) {
        return line;
    }
    QStringView path(*line);
    // "docs/a/" becomes "docs/a" and gives "a". A line of slashes alone shrinks to nothing, which
    // the last step answers with the line itself.
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    // Without a remaining slash lastIndexOf gives -1, so the slice starts at 0: "name/" gives
    // "name".
    const QStringView component = path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
    return component.isEmpty() ? *line : component.toString();
}

QString imageTitle(const ClipSummary& summary)
{
    if (summary.ocrSnippet) {
        // A snippet whose first line is "OK" has only two characters and falls through to the
        // size, for example "Image 800×600".
        if (const std::optional<QString> line = firstLine(*summary.ocrSnippet);
            line && graphemeCount(*line) > 2) {
            return *line;
        }
    }
    if (summary.imageWidth && summary.imageHeight && *summary.imageWidth > 0 && *summary.imageHeight > 0) {
        return QStringLiteral("Image ") + decimal(*summary.imageWidth) + QChar(0x00D7)
            + decimal(*summary.imageHeight);
    }
    return QStringLiteral("Image");
}

QString title(const ClipSummary& summary)
{
    // A blank preview gives no line, and the clip is then titled by its kind.
    if (summary.hasContext) {
        if (std::optional<QString> line = firstLine(summary.preview)) {
            return *std::move(line);
        }
    }
    switch (summary.kind) {
    case ClipKind::text:
        return firstLine(summary.preview).value_or(QStringLiteral("Empty text"));
    case ClipKind::image:
        return imageTitle(summary);
    case ClipKind::url:
        return linkTitle(summary.sourceURL ? QStringView(*summary.sourceURL) : QStringView(summary.preview));
    case ClipKind::file:
        return fileTitle(summary.preview).value_or(QStringLiteral("File"));
    case ClipKind::mixed:
        // The preview falls back to the source title when a clip has no text of its own, so
        // equality is taken to mean there is no text to show.
        if (summary.sourceTitle && summary.preview == *summary.sourceTitle) {
            return imageTitle(summary);
        }
        if (std::optional<QString> line = firstLine(summary.preview)) {
            return *std::move(line);
        }
        return imageTitle(summary);
    }
    return firstLine(summary.preview).value_or(QString());
}

} // namespace plim::ClipTitle
