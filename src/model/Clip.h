#pragma once

#include "model/ClipKind.h"
#include "model/ClipStructuredPayload.h"
#include "model/Date.h"
#include "model/OCRStatus.h"

#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace plim {

// One stored history entry, as the history store reads it. Identified in lists by `id`.
struct Clip {
    std::int64_t id = 0; // row identifier given by the history store
    QUuid uuid; // made when the clip was taken
    ClipKind kind = ClipKind::text;
    std::optional<QString> sourceBundle; // bundle identifier of the source application
    std::optional<QString> sourceTitle; // document or window title, else the application's name
    std::optional<QString> sourceURL;
    std::optional<QString> textContent;
    std::optional<QString> ocrText; // absent until recognition completes
    std::optional<QString> selectedText; // a clip with selected text counts as one with context
    std::optional<QString> selector;
    std::optional<std::int64_t> pdfPage;
    std::optional<QString> pdfSection;
    std::optional<QString> structuredJSON; // ClipStructuredPayload::jsonString()
    QString searchableText; // SearchableText::build
    QString contentHash; // equal digests hold the same content
    Date createdAt;
    Date lastCopiedAt; // moved forward when the same content is copied again
    bool isPinned = false; // listed first, never pruned
    OCRStatus ocrStatus = OCRStatus::none;
    std::int64_t copyCount = 1;

    bool operator==(const Clip&) const = default;

    // `structuredJSON` decoded afresh at every call; none when absent or undecodable.
    std::optional<ClipStructuredPayload> structured() const;
};

std::size_t qHash(const Clip& clip, std::size_t seed = 0) noexcept;

} // namespace plim

template <> struct std::hash<plim::Clip> {
    std::size_t operator()(const plim::Clip& clip) const noexcept { return plim::qHash(clip); }
};
