/*
 * Holds one item with its output choices and turns them into clipboard content and display
 * strings. The setters ignore an unchanged value; a changed item or format emits its signal and
 * then goes through write(), which passes the rendered text and image bytes to onWrite. The
 * display strings are derived from the item on each call, so they follow setItem() without a
 * cache.
 */
#include "app/control/ContextHUDModel.h"

#include "model/TextHelpers.h"

#include <QStringList>

namespace plim {

// Picks the starting format without calling write(), so creating a model does not touch the
// clipboard.
ContextHUDModel::ContextHUDModel(ContextItem item, std::optional<QByteArray> imageData, bool plainMode,
    ContextFormatter formatter, QObject* parent)
    : QObject(parent)
    , m_item(std::move(item))
    , m_formatter(std::move(formatter))
    , m_imageData(std::move(imageData))
    , m_plainMode(plainMode)
{
    if (m_imageData) {
        QImage image;
        // Bytes that do not decode leave the thumbnail unset, but they are kept, so the format is
        // still both and they are still passed on.
        if (image.loadFromData(*m_imageData)) {
            m_thumbnail = image;
        }
        m_format = ContextOutputFormat::both;
    } else {
        m_format = m_plainMode ? ContextOutputFormat::plain : ContextOutputFormat::context;
    }
}

void ContextHUDModel::setItem(ContextItem item)
{
    if (item == m_item) {
        return;
    }
    m_item = std::move(item);
    emit itemChanged();
    write();
}

void ContextHUDModel::setFormat(ContextOutputFormat format)
{
    if (format == m_format) {
        return;
    }
    m_format = format;
    emit formatChanged(format);
    write();
}

// Does not call write(), since this flag plays no part in renderedText().
void ContextHUDModel::setShowsExactText(bool shows)
{
    if (shows == m_showsExactText) {
        return;
    }
    m_showsExactText = shows;
    emit showsExactTextChanged(shows);
}

// The image bytes are passed whatever the format; the format decides only the text.
void ContextHUDModel::write()
{
    if (onWrite) {
        onWrite(renderedText(), m_imageData);
    }
}

// No value means that there is no text to write, as when plain is chosen for an item with an
// image.
std::optional<QString> ContextHUDModel::renderedText() const
{
    const SourceContext& source = m_item.source;
    switch (m_format) {
    case ContextOutputFormat::both:
        // Plain mode still applies when text accompanies an image; without an image, both gives
        // the same text as context.
        if (m_imageData && m_plainMode) {
            return ContextFormatter::plainText(source, false);
        }
        return m_formatter.format(source, m_item.includedFields);
    case ContextOutputFormat::context:
        return m_formatter.format(source, m_item.includedFields);
    case ContextOutputFormat::plain:
        if (m_imageData) {
            return std::nullopt;
        }
        return ContextFormatter::plainText(source, true);
    }
    return std::nullopt;
}

// Takes the first value that is present: selection, image description, then plain text. A
// selection that is present but empty ends the search and gives none.
std::optional<QString> ContextHUDModel::quote() const
{
    const SourceContext& source = m_item.source;
    std::optional<QString> value = source.selection;
    if (!value) {
        value = source.imageAlt;
    }
    if (!value) {
        value = m_item.plainText();
    }
    if (!value || value->isEmpty()) {
        return std::nullopt;
    }
    return value;
}

QString ContextHUDModel::sourceName() const
{
    const SourceContext& source = m_item.source;
    QStringList parts;
    if (source.appName) {
        QString app = *source.appName;
        app.remove(QStringLiteral("Microsoft "));
        app.remove(QStringLiteral("Google "));
        parts.append(app);
    }
    std::optional<QString> place;
    if (source.url && !source.url->host().isEmpty()) {
        QString host = source.url->host();
        if (host.startsWith(QStringLiteral("www."))) {
            host = host.mid(4);
        }
        place = host;
    } else {
        place = source.fileName;
    }
    if (place) {
        parts.append(*place);
    }
    QStringList kept;
    // Blank parts are dropped before joining, so no separator is left hanging.
    for (const QString& part : parts) {
        if (const std::optional<QString> trimmed = trimmedOrNil(part)) {
            kept.append(*trimmed);
        }
    }
    return kept.join(QStringLiteral(" \u00B7 "));
}

std::optional<QString> ContextHUDModel::kindLine() const
{
    const SourceContext& source = m_item.source;
    if (!source.contentType || *source.contentType == ContentType::text) {
        return std::nullopt;
    }
    QString line = toRaw(*source.contentType);
    if (source.mediaTime) {
        // Keeps only what precedes the separator: "1:23 / 4:56" becomes "1:23", and a time without
        // one is used whole.
        const qsizetype cut = source.mediaTime->indexOf(QStringLiteral(" / "));
        line += QStringLiteral(" \u00B7 ") + (cut < 0 ? *source.mediaTime : source.mediaTime->left(cut));
    }
    return line;
}

} // namespace plim
