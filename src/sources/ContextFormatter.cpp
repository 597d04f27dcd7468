/*
 * Reads a capture's SourceContext and renders it as text, either as a labelled block or as bare
 * plain text. The block path runs through value(), which picks the cleaning rule for one field;
 * format() and availableFields() both walk the fields in SourceField order and ask it, so they
 * agree on which fields have something to show. A missing or blank input becomes an empty optional
 * in the small helpers, and callers drop it instead of writing an empty line. plainText() does not
 * use value() and applies its own choice by content type. Nothing here keeps state between calls.
 */
#include "sources/ContextFormatter.h"

#include "model/Hasher.h"
#include "model/JsonReader.h"
#include "model/RawEnum.h"
#include "model/TextHelpers.h"

#include <QStringList>

namespace plim {

using namespace Qt::StringLiterals;

const ContextFormatter::Markers ContextFormatter::Markers::context { u"[Context]"_s, u"[/Context]"_s };
const ContextFormatter::Markers ContextFormatter::Markers::product { u"[Plim]"_s, u"[/Plim]"_s };
const ContextFormatter::Markers ContextFormatter::Markers::none {};

namespace {

// Applies the function only to a present text, so the callers' lambdas never have to handle
// absence.
template <typename F> std::optional<QString> mapped(const std::optional<QString>& text, F&& function)
{
    if (!text)
        return std::nullopt;
    return function(*text);
}

// Inner runs of white space and line breaks become one space; a blank or absent text is absent.
std::optional<QString> collapsed(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return trimmedOrNil(collapsingWhitespace(*text));
}

// Only the ends are trimmed: line breaks and spacing inside stay.
std::optional<QString> trimmed(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return trimmedOrNil(*text);
}

// Full encoding writes a space inside a path as %20, so an address stays in one piece on its line.
QString addressText(const QUrl& address)
{
    return address.toString(QUrl::FullyEncoded);
}

// An address whose text is blank counts as absent, just like a missing one.
std::optional<QString> trimmedAddress(const std::optional<QUrl>& address)
{
    if (!address)
        return std::nullopt;
    return trimmedOrNil(addressText(*address));
}

// A file address as the path a user would type; any other address as its text.
QString fileText(const QUrl& address)
{
    return address.isLocalFile() ? address.toLocalFile() : addressText(address);
}

// The present ones of the parts joined with `separator`; none when no part is present.
std::optional<QString> joinedPresent(
    std::initializer_list<std::optional<QString>> parts, const QString& separator)
{
    // Gathering the present parts first keeps the separator strictly between them: an app name
    // without a file name gives "Safari", not "Safari — ".
    QStringList present;
    for (const auto& part : parts) {
        if (part)
            present.append(*part);
    }
    if (present.isEmpty())
        return std::nullopt;
    return present.join(separator);
}

std::optional<QString> sourceValue(const SourceContext& context)
{
    return joinedPresent({ collapsed(context.appName), collapsed(context.fileName) }, u" — "_s);
}

// Plain text is the unremarkable case and gives no value, even when a format is known. Other types
// show their raw name, followed by the format in parentheses if there is one.
std::optional<QString> contentTypeValue(const SourceContext& context)
{
    if (!context.contentType || *context.contentType == ContentType::text)
        return std::nullopt;
    QString text = toRaw(*context.contentType);
    if (const auto format = collapsed(context.contentFormat))
        text += u" ("_s + *format + u")"_s;
    return text;
}

std::optional<QString> imageValue(const SourceContext& context)
{
    const auto alt
        = mapped(collapsed(context.imageAlt), [](const QString& text) { return u'"' + text + u'"'; });
    const auto address = trimmedAddress(context.imageURL);
    if (alt && address)
        return *alt + u" ("_s + *address + u")"_s;
    return alt ? alt : address;
}

// Pages count from 1, so a lower number is treated as unknown. The total appears only if it is
// consistent with the page: page 3 of 12 gives "3 / 12", while page 5 with a total of 4 gives just
// "5".
std::optional<QString> pageValue(const SourceContext& context)
{
    if (!context.pdfPage || *context.pdfPage < 1)
        return std::nullopt;
    QString text = QString::number(*context.pdfPage);
    if (context.pdfPageCount && *context.pdfPageCount >= *context.pdfPage)
        text += u" / "_s + QString::number(*context.pdfPageCount);
    return text;
}

std::optional<QString> sectionValue(const SourceContext& context)
{
    auto section = collapsed(context.pdfSection);
    if (!section || !context.sectionOrigin)
        return section;
    switch (*context.sectionOrigin) {
    case SourceContext::SectionOrigin::pdfOutline:
        return *section + u" (from PDF outline)"_s;
    case SourceContext::SectionOrigin::heuristic:
        return *section + u" (estimated)"_s;
    }
    // Reached only when the origin is neither of the cases above; the section then goes out
    // without a remark.
    return section;
}

std::optional<QString> fileValue(const SourceContext& context)
{
    if (!context.fileURL)
        return std::nullopt;
    return trimmedOrNil(fileText(*context.fileURL));
}

} // namespace

nlohmann::ordered_json ContextFormatter::Markers::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["open"] = open.toStdString();
    json["close"] = close.toStdString();
    return json;
}

ContextFormatter::Markers ContextFormatter::Markers::fromJson(const nlohmann::json& json)
{
    const JsonReader reader(json, "ContextFormatter.Markers");
    // Braced initializers run left to right, so "open" is read, and its failure reported, before
    // "close".
    return Markers { reader.requiredString("open"), reader.requiredString("close") };
}

QString ContextFormatter::shortened(const QString& value, std::int64_t limit)
{
    // From here on the limit is at least 2, which leaves room for one character plus the ellipsis.
    if (limit < 2 || graphemeCount(value) <= limit)
        return value;
    QString piece = graphemePrefix(value, static_cast<qsizetype>(limit - 1));
    qsizetype start = 0;
    qsizetype end = piece.size();
    // Spaces and tabs at the cut are dropped so the ellipsis touches a word. With limit 5, "abc
    // defg" is first cut to "abc " and ends as "abc…", which is shorter than the limit allows.
    const auto isSpaceOrTab = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && isSpaceOrTab(piece[start]))
        ++start;
    while (end > start && isSpaceOrTab(piece[end - 1]))
        --end;
    return piece.mid(start, end - start) + u"…"_s;
}

std::optional<QString> ContextFormatter::value(SourceField field, const SourceContext& context) const
{
    // The inner lambda captures the limit by value because it outlives the outer call. It receives
    // collapsed text, so runs of white space don't use up the limit.
    const auto shortenedTo
        = [](std::int64_t limit) { return [limit](const QString& text) { return shortened(text, limit); }; };
    switch (field) {
    case SourceField::source:
        return sourceValue(context);
    case SourceField::contentType:
        return contentTypeValue(context);
    case SourceField::document:
        return collapsed(context.documentTitle);
    case SourceField::file:
        return fileValue(context);
    case SourceField::url:
        return trimmedAddress(context.url);
    case SourceField::link:
        return trimmedAddress(context.linkURL);
    case SourceField::image:
        return imageValue(context);
    case SourceField::page:
        return pageValue(context);
    case SourceField::section:
        return sectionValue(context);
    case SourceField::abstract:
        return mapped(collapsed(context.abstract), shortenedTo(maxAbstractLength));
    case SourceField::element:
        return collapsed(context.elementSelector);
    case SourceField::screenshot:
        return trimmed(context.screenshotPath);
    case SourceField::mediaTitle:
        return collapsed(context.mediaTitle);
    case SourceField::mediaTime:
        return collapsed(context.mediaTime);
    case SourceField::timestampURL:
        return trimmedAddress(context.timestampURL);
    case SourceField::visibleText:
        return mapped(collapsed(context.visibleText), shortenedTo(maxVisibleTextLength));
    case SourceField::htmlSnippet:
        return mapped(collapsed(context.htmlSnippet), shortenedTo(maxHTMLSnippetLength));
    case SourceField::selection:
        return trimmed(context.selection);
    }
    return std::nullopt;
}

QList<SourceField> ContextFormatter::availableFields(const SourceContext& context) const
{
    QList<SourceField> fields;
    for (const SourceField field : allCases<SourceField>()) {
        if (value(field, context))
            fields.append(field);
    }
    return fields;
}

QString ContextFormatter::format(const SourceContext& context, const SourceFieldSet& included) const
{
    QStringList lines;
    // Collapsing keeps a marker on one line whatever the user typed into it.
    if (const auto open = collapsed(markers.open))
        lines.append(*open);
    // Walking all fields rather than the set fixes the line order, whatever order the set would
    // yield.
    for (const SourceField field : allCases<SourceField>()) {
        if (!included.contains(field))
            continue;
        const auto text = value(field, context);
        if (!text)
            continue;
        // The selection keeps its inner line breaks, so its label gets a line of its own and the
        // quoted passage starts below it.
        if (field == SourceField::selection) {
            lines.append(label(field) + u':');
            lines.append(u'"' + *text + u'"');
        } else {
            lines.append(label(field) + u": "_s + *text);
        }
    }
    if (const auto close = collapsed(markers.close))
        lines.append(*close);
    return lines.join(u'\n');
}

QString ContextFormatter::format(const ContextItem& item) const
{
    return format(item.source, item.includedFields);
}

std::optional<QString> ContextFormatter::plainText(const SourceContext& context, bool includeImageAlt)
{
    // The type is optional; an empty one equals none of the types tested, so such a capture falls
    // through to the selection.
    const auto type = context.contentType;
    if (type == ContentType::audio || type == ContentType::video || type == ContentType::media) {
        // The selection stands in only for a missing title. A title that is present but blank
        // yields no title.
        const auto title = context.mediaTitle ? collapsed(context.mediaTitle) : collapsed(context.selection);
        const auto head = trimmed(joinedPresent({ title, collapsed(context.mediaTime) }, u" — "_s));
        const std::optional<QString> link
            = context.timestampURL ? std::optional(addressText(*context.timestampURL)) : std::nullopt;
        // If neither the head nor the link holds any text, this trim turns the result into none.
        return trimmed(joinedPresent({ head, link }, u"\n"_s));
    }
    // A file or folder without an address is handled like ordinary text below.
    if ((type == ContentType::file || type == ContentType::folder) && context.fileURL)
        return fileText(*context.fileURL);

    // Presence decides here, not content: a blank selection still wins over the visible text, and
    // the result then depends on the alt text.
    const auto& text = context.selection ? context.selection : context.visibleText;
    if (auto result = trimmed(text))
        return result;
    return includeImageAlt ? trimmed(context.imageAlt) : std::nullopt;
}

// Hashes the same two members that equality compares, so equal markers hash alike; a member added
// to Markers belongs here too if it is to affect the hash.
std::size_t qHash(const ContextFormatter::Markers& markers, std::size_t seed) noexcept
{
    return Hasher(seed).add(markers.open).add(markers.close).result();
}

} // namespace plim
