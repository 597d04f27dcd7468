#pragma once

#include "capture/parser/ContainerParserRenderer.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace plim::ContainerParser {

// A card taken apart: a compact block that shows one thing with a picture, short texts and a link.
struct Renderer::CardParts {
    // One line, never empty.
    QString title;
    // The other short texts in reading order, each once; badges in square brackets.
    QStringList meta;
    // Where the card points.
    std::optional<QUrl> link;

    bool operator==(const CardParts&) const = default;
};

} // namespace plim::ContainerParser
