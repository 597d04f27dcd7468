#pragma once

#include "model/ClipKind.h"
#include "model/ClipStructuredPayload.h"
#include "model/Date.h"
#include "model/NewClipAsset.h"
#include "model/OCRStatus.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace plim {

// What the pasteboard side hands to the history store to insert. The new clip gets `copiedAt` as
// both its creation and last-copy time, no recognised text, is not pinned, has a copy count of 1,
// and its searchable text is built by the store with SearchableText::build.
struct NewClip {
    QUuid uuid; // fresh for each new clip
    ClipKind kind = ClipKind::text;
    std::optional<QString> sourceBundle;
    std::optional<QString> sourceTitle;
    std::optional<QString> sourceURL;
    std::optional<QString> textContent;
    std::optional<QString> selectedText;
    std::optional<QString> selector;
    std::optional<std::int64_t> pdfPage;
    std::optional<QString> pdfSection;
    std::optional<ClipStructuredPayload> structured; // stored as the clip's structuredJSON
    QString contentHash; // the key by which the store recognises a copy of stored content
    Date copiedAt;
    OCRStatus ocrStatus = OCRStatus::none;
    QList<NewClipAsset> assets;

    bool operator==(const NewClip&) const = default;
};

} // namespace plim
