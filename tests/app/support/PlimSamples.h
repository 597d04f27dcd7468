/*
 * Builds sample inputs for tests: a formatter with fixed limits, a text item whose content and
 * selection hold the same string, and a one-colour PNG encoded in memory.
 */
#pragma once

#include "model/ContextItem.h"
#include "sources/ContextFormatter.h"

#include <QBuffer>
#include <QImage>
#include <QUuid>

namespace plim::test {

inline ContextFormatter plimFormatter()
{
    return ContextFormatter { ContextFormatter::Markers::context, 600, 500, 8192 };
}

// A text plim from an application, with its selection and the source field included.
inline ContextItem textPlim(QString selection, std::optional<QString> appName = QStringLiteral("Text Editor"))
{
    SourceContext source;
    source.kind = SourceContext::Kind::selection;
    source.appName = std::move(appName);
    // Copied, not moved, because the next statement uses the same string again as the item's
    // content.
    source.selection = selection;
    return ContextItem(QUuid::createUuid(), ContextItem::TextContent { selection }, source, std::nullopt,
        { SourceField::source, SourceField::selection }, Date {});
}

inline QByteArray pngBytes(int width = 40, int height = 30)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into `bytes`, so the encoded picture is there once save returns.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace plim::test
