/*
 * Hashes a history row over the same fields that its defaulted equality compares.
 */
#include "model/ClipSummary.h"

#include "model/Hasher.h"

namespace plim {

std::size_t qHash(const ClipSummary& summary, std::size_t seed) noexcept
{
    // Rows that differ in any one field, such as copyCount after another copy, are unequal, so a
    // hash kept from before the change no longer finds the row.
    return Hasher(seed)
        .add(summary.id)
        .add(summary.uuid)
        .add(summary.kind)
        .add(summary.preview)
        .add(summary.sourceBundle)
        .add(summary.sourceTitle)
        .add(summary.sourceURL)
        .add(summary.thumbnailPath)
        .add(summary.createdAt)
        .add(summary.lastCopiedAt)
        .add(summary.isPinned)
        .add(summary.ocrStatus)
        .add(summary.hasContext)
        .add(summary.copyCount)
        .add(summary.ocrSnippet)
        .add(summary.imageWidth)
        .add(summary.imageHeight)
        .result();
}

} // namespace plim
