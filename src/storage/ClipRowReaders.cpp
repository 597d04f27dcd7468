// The row readers of ClipRepository: how stored rows become model records.
#include "storage/ClipRepository.h"

namespace plim {

namespace {

// A stored uuid that does not read as one (a damaged or hand-edited row) still needs an
// identity, and the same one at every read: it is derived from the stored text.
QUuid uuidFromText(const QString& text)
{
    static const QUuid unreadableUUIDNamespace(QStringLiteral("6f1d6c0e-5b0a-4c53-9a53-6a1f2b9c8e41"));
    if (text.size() == 36) {
        const QUuid parsed = QUuid::fromString(text);
        if (!parsed.isNull() || text == QStringLiteral("00000000-0000-0000-0000-000000000000")) {
            return parsed;
        }
    }
    return QUuid::createUuidV5(unreadableUUIDNamespace, text);
}

} // namespace

const QString& ClipRepository::summaryColumns()
{
    static const QString columns = QStringLiteral(R"sql(c.id, c.uuid, c.kind,
substr(CASE WHEN c.kind = 'file'
            THEN COALESCE(json_extract(c.structured_json, '$.fileNames[0]'), c.text_content, c.source_title, '')
            ELSE COALESCE(c.text_content, c.selected_text, c.source_title, '') END, 1, 280) AS preview,
c.source_bundle, c.source_title, c.source_url,
(SELECT a.relative_path FROM clip_assets a
  WHERE a.clip_id = c.id AND a.role = 'thumbnail' LIMIT 1) AS thumb_path,
c.created_at_ms, c.last_copied_at_ms, c.is_pinned, c.ocr_status,
(c.selected_text IS NOT NULL) AS has_context,
c.copy_count,
CASE WHEN c.ocr_text IS NOT NULL THEN substr(c.ocr_text, 1, 160) END AS ocr_snippet,
CASE WHEN c.kind IN ('image', 'mixed') THEN
  (SELECT a.pixel_width FROM clip_assets a WHERE a.clip_id = c.id AND a.role = 'original' LIMIT 1) END AS image_width,
CASE WHEN c.kind IN ('image', 'mixed') THEN
  (SELECT a.pixel_height FROM clip_assets a WHERE a.clip_id = c.id AND a.role = 'original' LIMIT 1) END AS image_height)sql");
    return columns;
}

Clip ClipRepository::clipFromRow(const Row& row)
{
    Clip clip;
    clip.id = row.int64(u"id");
    clip.uuid = uuidFromText(row.text(u"uuid"));
    clip.kind = fromRaw<ClipKind>(row.text(u"kind")).value_or(ClipKind::text);
    clip.sourceBundle = row.optionalText(u"source_bundle");
    clip.sourceTitle = row.optionalText(u"source_title");
    clip.sourceURL = row.optionalText(u"source_url");
    clip.textContent = row.optionalText(u"text_content");
    clip.ocrText = row.optionalText(u"ocr_text");
    clip.selectedText = row.optionalText(u"selected_text");
    clip.selector = row.optionalText(u"selector");
    clip.pdfPage = row.optionalInt64(u"pdf_page");
    clip.pdfSection = row.optionalText(u"pdf_section");
    clip.structuredJSON = row.optionalText(u"structured_json");
    clip.searchableText = row.text(u"searchable_text");
    clip.contentHash = row.text(u"content_hash");
    clip.createdAt = Date::fromMilliseconds(row.int64(u"created_at_ms"));
    clip.lastCopiedAt = Date::fromMilliseconds(row.int64(u"last_copied_at_ms"));
    clip.isPinned = row.boolean(u"is_pinned");
    clip.ocrStatus = fromRaw<OCRStatus>(row.text(u"ocr_status")).value_or(OCRStatus::none);
    clip.copyCount = row.int64(u"copy_count");
    return clip;
}

ClipSummary ClipRepository::summaryFromRow(const Row& row)
{
    ClipSummary summary;
    summary.id = row.int64(u"id");
    summary.uuid = uuidFromText(row.text(u"uuid"));
    summary.kind = fromRaw<ClipKind>(row.text(u"kind")).value_or(ClipKind::text);
    summary.preview = row.optionalText(u"preview").value_or(QString());
    summary.sourceBundle = row.optionalText(u"source_bundle");
    summary.sourceTitle = row.optionalText(u"source_title");
    summary.sourceURL = row.optionalText(u"source_url");
    summary.thumbnailPath = row.optionalText(u"thumb_path");
    summary.createdAt = Date::fromMilliseconds(row.int64(u"created_at_ms"));
    summary.lastCopiedAt = Date::fromMilliseconds(row.int64(u"last_copied_at_ms"));
    summary.isPinned = row.boolean(u"is_pinned");
    summary.ocrStatus = fromRaw<OCRStatus>(row.text(u"ocr_status")).value_or(OCRStatus::none);
    summary.hasContext = row.boolean(u"has_context");
    summary.copyCount = row.int64(u"copy_count");
    summary.ocrSnippet = row.optionalText(u"ocr_snippet");
    summary.imageWidth = row.optionalInt64(u"image_width");
    summary.imageHeight = row.optionalInt64(u"image_height");
    return summary;
}

ClipAsset ClipRepository::assetFromRow(const Row& row)
{
    ClipAsset asset;
    asset.id = row.int64(u"id");
    asset.clipID = row.int64(u"clip_id");
    asset.role = fromRaw<ClipAsset::Role>(row.text(u"role")).value_or(ClipAsset::Role::derived);
    asset.mimeType = row.text(u"mime_type");
    asset.relativePath = row.text(u"relative_path");
    asset.contentHash = row.text(u"content_hash");
    asset.byteSize = row.int64(u"byte_size");
    asset.pixelWidth = row.optionalInt64(u"pixel_width");
    asset.pixelHeight = row.optionalInt64(u"pixel_height");
    return asset;
}

} // namespace plim
