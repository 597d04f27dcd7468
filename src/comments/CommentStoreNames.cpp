// The names and stamps of the comment store: titles, folder names, dates and comment ids.
#include "comments/CommentStore.h"

#include "comments/DecimalText.h"
#include "comments/FolderNameLimit.h"
#include "model/TextHelpers.h"

#include <QChar>
#include <QDateTime>

#include <cmath>

namespace plim {

namespace {

// Handed to graphemePrefix as a length limit; the limit in bytes is applied separately by
// fitFolderName.
constexpr qsizetype folderNameCharacterLimit = 80;

bool isUnsafeInFolderName(char32_t scalar)
{
    return scalar == U'/' || scalar == U':' || scalar == U'\\'
        || QChar::category(scalar) == QChar::Other_Control;
}

// Refuses what is not one plain path component, and a null character, which would end the name
// early in a C path call. An empty name passes, so callers rule that out themselves.
bool cannotNameFolder(QStringView name)
{
    return name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')
        || name.contains(QChar(0));
}

} // namespace

QString CommentStore::validatedTitle(const std::optional<QString>& title)
{
    // An absent title is treated like an empty one. A colon is accepted here and stays in the
    // title; sanitizedName replaces it once a folder name is made.
    const std::optional<QString> trimmed = trimmedOrNil(title.value_or(QString()));
    if (!trimmed) {
        return defaultTitle;
    }
    if (cannotNameFolder(*trimmed)) {
        throw CommentStoreError::invalidTitle();
    }
    return *trimmed;
}

QString CommentStore::sanitizedName(QStringView name, QStringView fallback)
{
    QString safe;
    safe.reserve(name.size());
    // Going by whole code points keeps a surrogate pair together when it is judged and copied.
    for (const char32_t scalar : name.toUcs4()) {
        if (isUnsafeInFolderName(scalar)) {
            safe += u' ';
        } else {
            safe += QString::fromUcs4(&scalar, 1);
        }
    }
    // Joins runs of blanks into one and drops them at the ends, so dots behind an unsafe character
    // come to the front before they are removed: "/..a:b" becomes "..a b" and then "a b".
    QString joined = safe.split(u' ', Qt::SkipEmptyParts).join(u' ');
    qsizetype dots = 0;
    while (dots < joined.size() && joined[dots] == u'.') {
        ++dots;
    }
    joined.remove(0, dots);
    QString cut = graphemePrefix(joined, folderNameCharacterLimit);
    // Removing dots can bare a blank (".. a" leaves " a") and the length cut can end on one, so
    // both ends are trimmed again.
    qsizetype begin = 0;
    qsizetype end = cut.size();
    while (begin < end && (cut[begin] == u' ' || cut[begin] == u'\t')) {
        ++begin;
    }
    while (end > begin && (cut[end - 1] == u' ' || cut[end - 1] == u'\t')) {
        --end;
    }
    if (begin == end) {
        return fallback.toString();
    }
    return cut.sliced(begin, end - begin);
}

QString CommentStore::dateStamp(Date date, const QTimeZone& timeZone)
{
    // Rounds down, not towards zero, so half a second before the epoch (-0.5) belongs to second
    // -1.
    const auto seconds = static_cast<qint64>(std::floor(date.secondsSince1970));
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, timeZone);
    const QDate day = local.date();
    const QTime time = local.time();
    return zeroPaddedDecimal(day.year(), 4) + u'-' + zeroPaddedDecimal(day.month(), 2) + u'-'
        + zeroPaddedDecimal(day.day(), 2) + u' ' + zeroPaddedDecimal(time.hour(), 2)
        + zeroPaddedDecimal(time.minute(), 2);
}

QString CommentStore::commentID(std::int64_t number, Date date)
{
    const double milliseconds = std::floor(date.secondsSince1970 * 1000.0);
    // Converting a double beyond the 64-bit range is undefined, so such dates, infinities and NaN
    // count as 0.
    const std::int64_t whole = std::isfinite(milliseconds) && std::abs(milliseconds) < 9.0e18
        ? static_cast<std::int64_t>(milliseconds)
        : 0;
    // Comment 7 at 1.5 seconds gives "0000000001500-0007".
    return zeroPaddedDecimal(whole, 13) + u'-' + zeroPaddedDecimal(number, 4);
}

QString CommentStore::uniqueFolderName(Date creation, const QString& title)
{
    const QString base = dateStamp(creation, m_timeZone) + u' ' + sanitizedName(title);
    QString candidate = fitFolderName(base);
    for (std::int64_t counter = 2; m_fileSystem.entryKind(m_root + candidate) != FileEntryKind::none;
         ++counter) {
        // Each try starts from the base again, so counters do not pile up: "X", "X 2", "X 3".
        candidate = fitFolderName(base, QStringLiteral(" ") + QString::number(counter));
    }
    return candidate;
}

QString CommentStore::sessionFolder(const QString& id) const
{
    if (id.isEmpty() || cannotNameFolder(id)) {
        throw CommentStoreError::invalidSessionID(id);
    }
    // m_root is joined without a separator, so it has to end in a slash itself.
    return m_root + id + u'/';
}

QString CommentStore::createUniqueFolder(const QString& parent, const QString& base)
{
    const QString prefix = parent.endsWith(u'/') ? parent : parent + u'/';
    QString candidate = fitFolderName(base);
    // Making the folder is also the test for a free name, so a folder that someone else makes in
    // the meantime is never taken over.
    for (std::int64_t counter = 2; !m_fileSystem.makeFolderExclusively(prefix + candidate); ++counter) {
        candidate = fitFolderName(base, QStringLiteral(" ") + QString::number(counter));
    }
    return prefix + candidate + u'/';
}

} // namespace plim
