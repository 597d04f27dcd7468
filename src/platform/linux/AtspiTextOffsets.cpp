#include "platform/linux/AtspiTextOffsets.h"

#include <algorithm>

namespace plim {

AtspiTextOffsets::AtspiTextOffsets(QString text, Unit unit)
    : m_text(std::move(text))
    , m_unit(unit)
{
}

std::int64_t AtspiTextOffsets::length() const
{
    if (m_unit == Unit::utf16Units) {
        return m_text.size();
    }
    std::int64_t count = 0;
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        // A surrogate pair is one character; a lone surrogate counts on its own.
        if (!(m_text[i].isLowSurrogate() && i > 0 && m_text[i - 1].isHighSurrogate())) {
            ++count;
        }
    }
    return count;
}

std::optional<std::int64_t> AtspiTextOffsets::toUtf16(std::int64_t offset) const
{
    if (offset < 0) {
        return std::nullopt;
    }
    if (m_unit == Unit::utf16Units) {
        return std::min<std::int64_t>(offset, m_text.size());
    }
    qsizetype unit = 0;
    for (std::int64_t character = 0; character < offset && unit < m_text.size(); ++character) {
        const bool pair
            = m_text[unit].isHighSurrogate() && unit + 1 < m_text.size() && m_text[unit + 1].isLowSurrogate();
        unit += pair ? 2 : 1;
    }
    return unit;
}

std::optional<std::int64_t> AtspiTextOffsets::fromUtf16(std::int64_t offset) const
{
    if (offset < 0) {
        return std::nullopt;
    }
    const qsizetype end = qsizetype(std::min<std::int64_t>(offset, m_text.size()));
    if (m_unit == Unit::utf16Units) {
        return end;
    }
    std::int64_t characters = 0;
    for (qsizetype unit = 0; unit < end;) {
        const bool pair
            = m_text[unit].isHighSurrogate() && unit + 1 < m_text.size() && m_text[unit + 1].isLowSurrogate();
        // An offset inside a pair points at the character it belongs to.
        unit += pair ? 2 : 1;
        if (unit <= end || !pair) {
            ++characters;
        }
    }
    return characters;
}

std::optional<std::pair<std::int64_t, std::int64_t>> AtspiTextOffsets::fromUtf16(AXRange range) const
{
    if (range.location < 0 || range.length < 0 || range.location + range.length > m_text.size()) {
        return std::nullopt;
    }
    return std::pair { *fromUtf16(range.location), *fromUtf16(range.location + range.length) };
}

std::optional<AXRange> AtspiTextOffsets::toUtf16(std::int64_t start, std::int64_t end) const
{
    const std::optional<std::int64_t> from = toUtf16(start);
    const std::optional<std::int64_t> to = toUtf16(end);
    if (!from || !to || *to < *from) {
        return std::nullopt;
    }
    return AXRange { *from, *to - *from };
}

} // namespace plim
