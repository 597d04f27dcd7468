#pragma once

#include "model/Clip.h"
#include "model/ClipAsset.h"
#include "model/SourceContext.h"
#include "model/SourceField.h"
#include "model/TextStats.h"

#include <QList>
#include <QString>

#include <optional>

namespace plim {

// Everything the history window shows and acts on for the selected item, loaded off the main
// thread and published whole: the stored clip and its assets, the context it was copied with,
// the context fields the user keeps for pasting (all of them for a freshly loaded item), and its
// text cut for display.
struct ClipDetail {
    // Characters (grapheme clusters) of the item text that the pane lays out at most.
    static constexpr qsizetype displayLimit = 6000;

    Clip clip;
    QList<ClipAsset> assets; // empty when they could not be read
    std::optional<SourceContext> context;
    SourceFieldSet includedFields;
    std::optional<QString> displayText; // the first displayLimit characters of the item text
    bool isTextTruncated = false;
    std::optional<TextStats> textStats; // of the whole item text; text and mixed clips only

    bool operator==(const ClipDetail&) const = default;

    // The item text: the selected text when there is one, else the text content.
    static std::optional<QString> itemText(const Clip& clip);
};

} // namespace plim
