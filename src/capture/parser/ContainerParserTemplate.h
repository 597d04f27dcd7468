#pragma once

#include "capture/parser/ContainerParserRenderer.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

namespace plim::ContainerParser {

// The layout of one list item, learned from it and applied to the items like it.
struct Renderer::Template {
    // Path key to the line (from 0) on which the item shows that text.
    QHash<QString, int> lineOf;
    // Keys of text nodes the item holds but shows on no line.
    QSet<QString> hidden;
    // Keys whose text the item shows as a badge.
    QSet<QString> badges;
    // The keys of all text nodes of the item.
    QSet<QString> keys;

    bool operator==(const Template&) const = default;

    // Of the templates (in learning order) whose keys cover at least 0.9 of the item's keys, the
    // one sharing the most keys, the earliest among equals; none when no template covers enough.
    static const Template* pick(const std::vector<Template>& templates, const QSet<QString>& itemKeys);
};

} // namespace plim::ContainerParser
