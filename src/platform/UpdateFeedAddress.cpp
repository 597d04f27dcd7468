#include "platform/UpdateFeedAddress.h"

#include <algorithm>

namespace plim::UpdateFeedAddress {

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

std::optional<QUrl> accept(const QString& entry)
{
    qsizetype begin = 0;
    qsizetype end = entry.size();
    while (begin < end && isSpaceOrTab(entry[begin])) {
        ++begin;
    }
    while (end > begin && isSpaceOrTab(entry[end - 1])) {
        --end;
    }
    const QString trimmed = entry.mid(begin, end - begin);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // The scheme as written: QUrl lowers it, and "HTTPS:" is not the entry's exact "https".
    const QStringView written = QStringView(trimmed).left(std::max<qsizetype>(0, trimmed.indexOf(u':')));
    if (written != u"https" && written != u"http") {
        return std::nullopt;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || !isAcceptable(url)) {
        return std::nullopt;
    }
    return url;
}

bool isAcceptable(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    // QUrl lowers the scheme's case as it parses, so "HTTPS" is https here.
    const QString scheme = url.scheme();
    if (scheme == QStringLiteral("https")) {
        return true;
    }
    const QString host = url.host(QUrl::FullyEncoded);
    return scheme == QStringLiteral("http")
        && (host == QStringLiteral("127.0.0.1") || host == QStringLiteral("localhost"));
}

} // namespace plim::UpdateFeedAddress
