#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace plim {

// The text that full-text search indexes for a clip. The source bundle, kind, PDF page, HTML,
// pasteboard types, file URLs and context of a clip never enter it.
namespace SearchableText {

// Most user-perceived characters of a searchable text.
inline constexpr qsizetype maxLength = 65536;

// Each present value, trimmed of white space and line breaks at both ends and skipped when
// nothing is left, in this order: text; selected text unless it equals the text as passed (before
// trimming); recognised text; each file name; source title; source URL; PDF section; selector.
// Joined by "\n" and cut to the first maxLength user-perceived characters. Never fails; empty when
// nothing is added.
QString build(const std::optional<QString>& text, const std::optional<QString>& recognizedText,
    const std::optional<QString>& selectedText, const std::optional<QStringList>& fileNames,
    const std::optional<QString>& sourceTitle, const std::optional<QString>& sourceURL,
    const std::optional<QString>& pdfSection, const std::optional<QString>& selector);

} // namespace SearchableText

} // namespace plim
