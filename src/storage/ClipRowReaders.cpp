// The row readers of ClipRepository: how stored rows become model records.
#include "storage/ClipRepository.h"

#include "storage/DatabaseError.h"

#include <array>

namespace plim {

namespace {

// A stored uuid that does not read as one (a damaged or hand-edited row) still needs an
// identity, and the same one at every read: it is derived from the stored text.
QUuid uuidFromText(const QString& text)
{
    // Changing this namespace would give each unreadable row a different identity from the one it
    // has had so far.
    static const QUuid unreadableUUIDNamespace(QStringLiteral("6f1d6c0e-5b0a-4c53-9a53-6a1f2b9c8e41"));
    // Of the spellings fromString accepts, the plain hyphenated one is 36 characters long. The
    // braced one has 38 and so goes on to the derived uuid.
    if (text.size() == 36) {
        const QUuid parsed = QUuid::fromString(text);
        // fromString answers the null uuid for text it cannot read, so a stored all-zero uuid,
        // which is readable, has to be told apart by its text.
        if (!parsed.isNull() || text == QStringLiteral("00000000-0000-0000-0000-000000000000")) {
            return parsed;
        }
    }
    return QUuid::createUuidV5(unreadableUUIDNamespace, text);
}

// The columns of summaryColumns(), in its order.
enum SummaryColumn {
    // Each value is both the index into summaryColumnNames and the place of the column in a row
    // read by fetchSummaries. A new column therefore goes in at the same place here, in the names
    // and in the SQL. summaryColumnCount must stay last, as it is the number of the values before
    // it (17).
    idColumn,
    uuidColumn,
    kindColumn,
    previewColumn,
    sourceBundleColumn,
    sourceTitleColumn,
    sourceURLColumn,
    thumbPathColumn,
    createdAtColumn,
    lastCopiedAtColumn,
    isPinnedColumn,
    ocrStatusColumn,
    hasContextColumn,
    copyCountColumn,
    ocrSnippetColumn,
    imageWidthColumn,
    imageHeightColumn,
    summaryColumnCount,
};

// A name left out here would still compile, with an empty view at the end of the array.
// fetchSummaries would then refuse the rows, because the last name differs.
constexpr std::array<QStringView, summaryColumnCount> summaryColumnNames = { u"id", u"uuid", u"kind", u"preview",
    u"source_bundle", u"source_title", u"source_url", u"thumb_path", u"created_at_ms", u"last_copied_at_ms",
    u"is_pinned", u"ocr_status", u"has_context", u"copy_count", u"ocr_snippet", u"image_width", u"image_height" };

// One summary from its column values, `value(column)` giving each: the one reading of a summary
// row, whether the row was fetched whole or is read as it is stepped through.
template <typename Values> ClipSummary summaryFrom(const Values& value)
{
    const auto name = [](SummaryColumn column) { return summaryColumnNames[column]; };
    const auto optionalText = [&](SummaryColumn column) { return Row::optionalTextOf(name(column), value(column)); };
    const auto int64 = [&](SummaryColumn column) { return Row::int64Of(name(column), value(column)); };
    ClipSummary summary;
    summary.id = int64(idColumn);
    summary.uuid = uuidFromText(Row::textOf(name(uuidColumn), value(uuidColumn)));
    // An unknown kind reads as text, so one odd row does not make the reading of a whole list
    // fail.
    summary.kind
        = fromRaw<ClipKind>(Row::textOf(name(kindColumn), value(kindColumn))).value_or(ClipKind::text);
    summary.preview = optionalText(previewColumn).value_or(QString());
    summary.sourceBundle = optionalText(sourceBundleColumn);
    summary.sourceTitle = optionalText(sourceTitleColumn);
    summary.sourceURL = optionalText(sourceURLColumn);
    summary.thumbnailPath = optionalText(thumbPathColumn);
    summary.createdAt = Date::fromMilliseconds(int64(createdAtColumn));
    summary.lastCopiedAt = Date::fromMilliseconds(int64(lastCopiedAtColumn));
    summary.isPinned = int64(isPinnedColumn) != 0;
    summary.ocrStatus = fromRaw<OCRStatus>(Row::textOf(name(ocrStatusColumn), value(ocrStatusColumn)))
                            .value_or(OCRStatus::none);
    summary.hasContext = int64(hasContextColumn) != 0;
    summary.copyCount = int64(copyCountColumn);
    summary.ocrSnippet = optionalText(ocrSnippetColumn);
    summary.imageWidth = Row::optionalInt64Of(name(imageWidthColumn), value(imageWidthColumn));
    summary.imageHeight = Row::optionalInt64Of(name(imageHeightColumn), value(imageHeightColumn));
    return summary;
}

} // namespace

// The fragment needs the clip table under the alias c, and its order must be that of
// SummaryColumn. The preview cuts the first source that is not NULL: a text of 1,000 characters
// gives its first 280, a file clip its first file name, and a clip without any source an empty
// string. The thumbnail path is NULL when there is no such asset, and the image sizes are NULL for
// kinds other than image and mixed.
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

// Derived from summaryColumns() by replacing text, so names and order stay the same. With INDEXED
// BY, SQLite refuses to prepare a query that cannot use the named index, where it would otherwise
// choose another plan.
const QString& ClipRepository::indexedSummaryColumns()
{
    static const QString columns = [] {
        QString text = summaryColumns();
        // The searched text must match the SQL to the letter, including the line break and the two
        // spaces after it. If the layout there changes, nothing is replaced here.
        text.replace(u"(SELECT a.relative_path FROM clip_assets a\n  WHERE"_qs,
            u"(SELECT a.relative_path FROM clip_assets a INDEXED BY idx_assets_thumbnail\n  WHERE"_qs);
        for (const QString& size : { u"pixel_width"_qs, u"pixel_height"_qs }) {
            text.replace(u"(SELECT a."_qs + size + u" FROM clip_assets a WHERE"_qs,
                u"(SELECT a."_qs + size + u" FROM clip_assets a INDEXED BY idx_assets_original_size WHERE"_qs);
        }
        // One thumbnail lookup and two size lookups make 3. Q_ASSERT tests this in debug builds
        // only.
        Q_ASSERT(text.count(u"INDEXED BY"_qs) == 3);
        return text;
    }();
    return columns;
}

// Columns are looked up by name, so their order in the query does not matter here, unlike in
// fetchSummaries.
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
    // The written-out reference return type matters: without it the lambda would return a copy of
    // each value.
    return summaryFrom([&](SummaryColumn column) -> const DatabaseValue& {
        return row.value(summaryColumnNames[column]);
    });
}

// `expectedRows` only sizes the reservation; more or fewer rows are fine. The column names are
// compared once, at the first row, and after that the values are read by place without a lookup by
// name. A query without rows answers an empty vector and does not reach the check.
std::vector<ClipSummary> ClipRepository::fetchSummaries(
    DatabaseConnection& db, const QString& sql, const StatementArguments& arguments, std::size_t expectedRows)
{
    std::vector<ClipSummary> result;
    result.reserve(expectedRows);
    // One buffer serves all rows. Each row overwrites all 17 places before summaryFrom reads them,
    // so nothing is left over from the row before.
    std::array<DatabaseValue, summaryColumnCount> values;
    bool checked = false;
    db.forEachRow(sql, arguments, [&](const RowView& row) {
        if (!checked) {
            // The columns are read by place: they must be the summary columns, in their order.
            bool same = row.columnCount() == summaryColumnCount;
            // A wrong column count skips this loop, so the index stays within both lists.
            for (int i = 0; same && i < summaryColumnCount; ++i) {
                same = QLatin1StringView(row.columnName(i)) == summaryColumnNames[std::size_t(i)];
            }
            if (!same) {
                throw DatabaseError::misuse(QStringLiteral("the query does not answer the summary columns"), sql);
            }
            checked = true;
        }
        for (int i = 0; i < summaryColumnCount; ++i) {
            values[std::size_t(i)] = row.value(i);
        }
        result.push_back(summaryFrom([&](SummaryColumn column) -> const DatabaseValue& { return values[column]; }));
        return true;
    });
    return result;
}

ClipAsset ClipRepository::assetFromRow(const Row& row)
{
    ClipAsset asset;
    asset.id = row.int64(u"id");
    asset.clipID = row.int64(u"clip_id");
    // An unknown role reads as derived, so such an asset is not taken for an original or a
    // thumbnail.
    asset.role = fromRaw<ClipAsset::Role>(row.text(u"role")).value_or(ClipAsset::Role::derived);
    asset.mimeType = row.text(u"mime_type");
    asset.relativePath = row.text(u"relative_path");
    asset.contentHash = row.text(u"content_hash");
    asset.byteSize = row.int64(u"byte_size");
    // A NULL size stays an empty optional and does not turn into 0.
    asset.pixelWidth = row.optionalInt64(u"pixel_width");
    asset.pixelHeight = row.optionalInt64(u"pixel_height");
    return asset;
}

} // namespace plim
