#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace plim {

// What the detail pane's previews say, apart from how they draw it. Pure.
namespace DetailPreviewText {

// Appended, after a space, to a text the pane shows shortened.
inline const QString truncationMark = QStringLiteral(" \u2026");

// The text with white space and line breaks taken off both ends.
QString trimmed(const QString& text);

// A quotation: the trimmed text between curly quotes, the truncation mark outside them.
QString quote(const QString& text, bool truncated);

// Plain text as the text preview shows it: the trimmed text and, when shortened, the mark; or
// "Empty text" (no mark) for a text of white space only.
struct Plain {
    QString text;
    bool isEmpty = false;

    bool operator==(const Plain&) const = default;
};
Plain plain(const QString& text, bool truncated);

// The host a link goes to, without a leading "www."; none when the trimmed text is no URL with
// a host.
std::optional<QString> linkHost(const QString& raw);

// The files preview: the first file's name (else the fallback), a path line for each of the first
// six files with the home folder written "~", and "+N more" past six.
struct Files {
    QString name;
    QStringList paths;
    std::optional<QString> more;

    bool operator==(const Files&) const = default;
};
inline constexpr int shownFilePaths = 6;
Files files(const QList<QUrl>& urls, const QString& fallbackName, const QString& home);

} // namespace DetailPreviewText

} // namespace plim
