/*
 * Strict parsing and fully encoded printing of URLs, plus the last name in a URL's path.
 */
#include "clipboard/UrlText.h"

namespace plim {

std::optional<QUrl> parseURL(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) {
        return std::nullopt;
    }
    return url;
}

QString absoluteString(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

QString lastPathComponent(const QUrl& url)
{
    // "/a/b/" gives "b" and "/" gives itself; an empty path has no slash, so index -1 plus 1 takes
    // it from the start, still empty.
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    if (path == QLatin1StringView("/")) {
        return path;
    }
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace plim
