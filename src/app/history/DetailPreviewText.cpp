/*
 * Turns raw text and URLs into the short strings of a preview. The functions keep no state and
 * work from their arguments, the home directory included.
 */
#include "app/history/DetailPreviewText.h"

namespace plim::DetailPreviewText {

QString trimmed(const QString& text)
{
    return text.trimmed();
}

QString quote(const QString& text, bool truncated)
{
    return QStringLiteral("\u201C") + trimmed(text) + QStringLiteral("\u201D") + (truncated ? truncationMark : QString());
}

Plain plain(const QString& text, bool truncated)
{
    const QString shown = trimmed(text);
    // Tested after trimming, so text of blanks alone gets the placeholder too, without a
    // truncation mark. The flag tells the placeholder from copied text that happens to read the
    // same.
    if (shown.isEmpty()) {
        return Plain { QStringLiteral("Empty text"), true };
    }
    return Plain { shown + (truncated ? truncationMark : QString()), false };
}

std::optional<QString> linkHost(const QString& raw)
{
    const QUrl url(trimmed(raw), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    QString host = url.host();
    // Text without a scheme, such as "example.com", parses as a valid relative path with no host
    // and ends here.
    if (host.isEmpty()) {
        return std::nullopt;
    }
    if (host.startsWith(QStringLiteral("www."))) {
        host.remove(0, 4);
    }
    return host;
}

Files files(const QList<QUrl>& urls, const QString& fallbackName, const QString& home)
{
    Files out;
    out.name = urls.isEmpty() ? fallbackName : urls.front().fileName();
    if (out.name.isEmpty() && !urls.isEmpty()) {
        out.name = urls.front().toString(QUrl::PreferLocalFile);
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(urls.size(), shownFilePaths); ++i) {
        QString path = urls[i].isLocalFile() ? urls[i].toLocalFile() : urls[i].path();
        // The added slash keeps siblings out: with home /home/u, /home/u/a.txt becomes ~/a.txt,
        // but /home/u2/a.txt stays whole.
        if (!home.isEmpty() && (path == home || path.startsWith(home + u'/'))) {
            path = u'~' + path.mid(home.size());
        }
        out.paths.append(path);
    }
    if (urls.size() > shownFilePaths) {
        out.more = QStringLiteral("+%1 more").arg(urls.size() - shownFilePaths);
    }
    return out;
}

} // namespace plim::DetailPreviewText
