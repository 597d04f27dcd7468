/*
 * Builds context items, derives their default representations and plain text, and compares and
 * hashes them. The content is a variant, and each operation that depends on its type visits it
 * with one handler per alternative. Text is compared by canonical equivalence, so the hash feeds
 * in canonical forms to match.
 */
#include "model/ContextItem.h"

#include "model/CanonicalText.h"
#include "model/Hasher.h"

namespace plim {

namespace {

// Merges several lambdas into one visitor by inheriting their call operators. An alternative that
// no lambda accepts fails to compile, so a new content type must be handled at each visit.
template <typename... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets the compiler deduce the lambda types from the braces.
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

std::optional<QString> canonical(const std::optional<QString>& text)
{
    // Absent text stays absent rather than becoming empty, as canonicallyEqual tells the two
    // apart.
    return text ? std::optional(canonicalForm(*text)) : std::nullopt;
}

} // namespace

bool ContextItem::TextContent::operator==(const TextContent& other) const
{
    return canonicallyEqual(text, other.text);
}

bool ContextItem::ImageContent::operator==(const ImageContent& other) const
{
    // Only the path is compared by canonical form; the pixel sizes must match exactly.
    return canonicallyEqual(relativePath, other.relativePath) && pixelWidth == other.pixelWidth
        && pixelHeight == other.pixelHeight;
}

bool ContextItem::HtmlContent::operator==(const HtmlContent& other) const
{
    return canonicallyEqual(html, other.html) && canonicallyEqual(plainText, other.plainText);
}

// The defaults are worked out from this->content because the parameter has already been moved
// from, which requires content to be declared before representations. Only an absent list gets
// defaults; an empty one is kept as given.
ContextItem::ContextItem(QUuid id, Content content, SourceContext source,
    std::optional<QList<Representation>> representations, SourceFieldSet includedFields, Date capturedAt)
    : id(id)
    , content(std::move(content))
    , source(std::move(source))
    , representations(representations ? std::move(*representations) : defaultRepresentations(this->content))
    , includedFields(std::move(includedFields))
    , capturedAt(capturedAt)
{
}

ContextItem ContextItem::capturedText(QString text, SourceContext source, Date capturedAt)
{
    // Every call creates a new identifier, even for the same text. Passing no representations
    // selects the text defaults, contextText and plainText.
    return ContextItem(QUuid::createUuid(), TextContent { std::move(text) }, std::move(source), std::nullopt,
        allSourceFields(), capturedAt);
}

QList<ContextItem::Representation> ContextItem::defaultRepresentations(const Content& content)
{
    using R = Representation;
    return std::visit(Overloaded {
                          [](const TextContent&) {
                              return QList<R> { R::contextText, R::plainText };
                          },
                          [](const ImageContent&) {
                              return QList<R> { R::image, R::contextCardImage, R::contextText };
                          },
                          [](const HtmlContent&) {
                              return QList<R> { R::contextText, R::plainText, R::html };
                          },
                          [](const FileContent&) {
                              return QList<R> { R::fileURL, R::contextText };
                          },
                      },
        content);
}

std::optional<QString> ContextItem::plainText() const
{
    // The handlers must all return the same optional string type for the visit to compile. An
    // image has no text of its own, so the selection of its source stands in and may be absent.
    return std::visit(Overloaded {
                          [](const TextContent& text) { return std::optional(text.text); },
                          [this](const ImageContent&) { return source.selection; },
                          [](const HtmlContent& html) { return html.plainText; },
                          [](const FileContent& file) {
                              // A folder's address may end in "/"; its name is still the last
                              // component.
                              QString path = file.url.path();
                              // Stopping at one character keeps the root "/" intact. "/a/b/" is
                              // cut to "/a/b" and gives "b".
                              while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
                                  path.chop(1);
                              }
                              // Taking the last component of the root would give an empty name, so
                              // the root is returned as it is.
                              if (path == QLatin1String("/")) {
                                  return std::optional(path);
                              }
                              return std::optional(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
                          },
                      },
        content);
}

std::size_t qHash(const ContextItem& item, std::size_t seed) noexcept
{
    Hasher hasher(seed);
    // The alternative's index goes in first, so text and HTML items with the same string feed
    // different values to the hash.
    hasher.add(item.id).add(int(item.content.index()));
    std::visit(
        Overloaded {
            [&hasher](const ContextItem::TextContent& text) { hasher.add(canonicalForm(text.text)); },
            [&hasher](const ContextItem::ImageContent& image) {
                // Hashing the raw path would give different hashes to two image contents that
                // compare equal.
                hasher.add(canonicalForm(image.relativePath)).add(image.pixelWidth).add(image.pixelHeight);
            },
            [&hasher](const ContextItem::HtmlContent& html) {
                hasher.add(canonicalForm(html.html)).add(canonical(html.plainText));
            },
            [&hasher](const ContextItem::FileContent& file) { hasher.add(file.url); },
        },
        item.content);
    // The number of fields is added before the fields themselves, marking how many of the
    // following values belong to the set.
    hasher.add(qHash(item.source)).add(item.representations).add(std::size_t(item.includedFields.size()));
    // The set iterates in declaration order whatever the insertion order, so an ordered fold is
    // already independent of how the set was filled.
    for (const SourceField field : item.includedFields) {
        hasher.add(field);
    }
    return hasher.add(item.capturedAt).result();
}

} // namespace plim
