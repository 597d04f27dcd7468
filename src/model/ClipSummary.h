#pragma once

#include "model/ClipKind.h"
#include "model/Date.h"
#include "model/OCRStatus.h"

#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace plim {

// One light row of the history list, filled by the history store from a clip and its assets.
// Identified in lists by `id`.
struct ClipSummary {
    // Most user-perceived characters of `preview` and of `ocrSnippet`.
    static constexpr qsizetype maxPreviewLength = 280;
    static constexpr qsizetype maxOCRSnippetLength = 160;

    std::int64_t id = 0;
    QUuid uuid;
    ClipKind kind = ClipKind::text;
    // For a file clip: the first file name of its payload, else its text, else its source title;
    // otherwise its text, else its selected text, else its source title; empty when none exists.
    // At most maxPreviewLength characters.
    QString preview;
    std::optional<QString> sourceBundle;
    std::optional<QString> sourceTitle;
    std::optional<QString> sourceURL;
    std::optional<QString> thumbnailPath; // relative path of the thumbnail asset
    Date createdAt;
    Date lastCopiedAt;
    bool isPinned = false;
    OCRStatus ocrStatus = OCRStatus::none;
    bool hasContext = false; // the clip has selected text
    std::int64_t copyCount = 1;
    std::optional<QString> ocrSnippet; // start of the recognised text; absent when there is none
    std::optional<std::int64_t> imageWidth; // original picture of an image or mixed clip
    std::optional<std::int64_t> imageHeight;

    bool operator==(const ClipSummary&) const = default;
};

std::size_t qHash(const ClipSummary& summary, std::size_t seed = 0) noexcept;

} // namespace plim

template <> struct std::hash<plim::ClipSummary> {
    std::size_t operator()(const plim::ClipSummary& summary) const noexcept { return plim::qHash(summary); }
};
