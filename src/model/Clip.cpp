/*
 * Decodes a clip's stored payload on demand and hashes the clip field by field.
 */
#include "model/Clip.h"

#include "model/Hasher.h"

namespace plim {

std::optional<ClipStructuredPayload> Clip::structured() const
{
    return ClipStructuredPayload::decode(structuredJSON);
}

std::size_t qHash(const Clip& clip, std::size_t seed) noexcept
{
    // Covers the same fields as the defaulted equality. A field left out here costs extra
    // collisions, whereas hashing something equality ignores would let equal clips hash
    // differently.
    return Hasher(seed)
        .add(clip.id)
        .add(clip.uuid)
        .add(clip.kind)
        .add(clip.sourceBundle)
        .add(clip.sourceTitle)
        .add(clip.sourceURL)
        .add(clip.textContent)
        .add(clip.ocrText)
        .add(clip.selectedText)
        .add(clip.selector)
        .add(clip.pdfPage)
        .add(clip.pdfSection)
        .add(clip.structuredJSON)
        .add(clip.searchableText)
        .add(clip.contentHash)
        .add(clip.createdAt)
        .add(clip.lastCopiedAt)
        .add(clip.isPinned)
        .add(clip.ocrStatus)
        .add(clip.copyCount)
        .result();
}

} // namespace plim
