/*
 * Splits dotted version text into numbers and orders two versions from the leftmost number on, the
 * order that decides whether a feed is newer, equal or older.
 */
#include "platform/linux/UpdateVersion.h"

#include <QStringList>

#include <algorithm>

namespace plim {

std::optional<UpdateVersion> UpdateVersion::parse(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() > 4) {
        return std::nullopt;
    }
    UpdateVersion version;
    for (const QString& part : parts) {
        // Nine digits give at most 999999999, so toUInt cannot overflow. Empty text splits into
        // one empty part and is refused here.
        if (part.isEmpty() || part.size() > 9
            || !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            return std::nullopt;
        }
        version.m_parts.push_back(part.toUInt());
    }
    return version;
}

std::strong_ordering UpdateVersion::operator<=>(const UpdateVersion& other) const
{
    const std::size_t count = std::max(m_parts.size(), other.m_parts.size());
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned mine = i < m_parts.size() ? m_parts[i] : 0;
        const unsigned theirs = i < other.m_parts.size() ? other.m_parts[i] : 0;
        // The first difference decides: "1.10.3" is above "1.9" because 10 > 9, where comparing
        // text would say the opposite.
        if (mine != theirs) {
            return mine <=> theirs;
        }
    }
    return std::strong_ordering::equal;
}

} // namespace plim
