#include "model/SearchableText.h"

#include "model/TextHelpers.h"

namespace plim {

namespace SearchableText {

namespace {

void addTrimmed(QStringList& parts, const std::optional<QString>& value)
{
    if (!value) {
        return;
    }
    if (std::optional<QString> trimmed = trimmedOrNil(*value)) {
        parts.append(std::move(*trimmed));
    }
}

} // namespace

QString build(const std::optional<QString>& text, const std::optional<QString>& recognizedText,
    const std::optional<QString>& selectedText, const std::optional<QStringList>& fileNames,
    const std::optional<QString>& sourceTitle, const std::optional<QString>& sourceURL,
    const std::optional<QString>& pdfSection, const std::optional<QString>& selector)
{
    QStringList parts;
    addTrimmed(parts, text);
    // Compared as passed in: a selection that differs from the text only by surrounding white
    // space still counts as a second part.
    if (selectedText != text) {
        addTrimmed(parts, selectedText);
    }
    addTrimmed(parts, recognizedText);
    if (fileNames) {
        for (const QString& name : *fileNames) {
            addTrimmed(parts, name);
        }
    }
    addTrimmed(parts, sourceTitle);
    addTrimmed(parts, sourceURL);
    addTrimmed(parts, pdfSection);
    addTrimmed(parts, selector);

    QString joined = parts.join(QLatin1Char('\n'));
    // Every user-perceived character takes at least one UTF-16 unit, so a text no longer than the
    // limit in units needs no grapheme count.
    if (joined.size() > maxLength) {
        joined.truncate(graphemePrefixLength(joined, maxLength));
    }
    return joined;
}

} // namespace SearchableText

} // namespace plim
