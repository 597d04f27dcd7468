/*
 * Builds, checks and takes apart the one relative path form under which a comment's screenshot is
 * stored.
 */
#include "comments/CommentImagePath.h"

#include "comments/DecimalText.h"

namespace plim {

namespace {

constexpr QStringView prefix = u"img/";
constexpr QStringView suffix = u".png";

} // namespace

QString CommentImagePath::forNumber(std::int64_t number)
{
    return prefix.toString() + zeroPaddedDecimal(number, 2) + suffix.toString();
}

bool CommentImagePath::isValid(QStringView path)
{
    if (!path.startsWith(prefix) || !path.endsWith(suffix)) {
        return false;
    }
    const QStringView digits = path.sliced(prefix.size());
    // "img/.png" passes both checks above; what is left after the prefix is then just the suffix,
    // so at least one more character is required.
    if (digits.size() <= suffix.size()) {
        return false;
    }
    for (const QChar unit : digits.chopped(suffix.size())) {
        if (unit < u'0' || unit > u'9') {
            return false;
        }
    }
    return true;
}

// Without a slash `lastIndexOf` gives -1, so the whole text comes back.
QString CommentImagePath::fileName(QStringView path)
{
    return path.sliced(path.lastIndexOf(u'/') + 1).toString();
}

} // namespace plim
