#pragma once

#include "platform/AXRange.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace plim {

// Converts text offsets between the unit an application counts in on the bus and the UTF-16 units
// the program counts in. The bus counts characters (code points); some toolkits send the offsets
// of their own UTF-16 strings instead, and for them the conversion is the identity.
//
// Offsets past the end are clamped to the end; negative offsets give nothing.
class AtspiTextOffsets {
public:
    enum class Unit { codePoints, utf16Units };

    AtspiTextOffsets(QString text, Unit unit);

    const QString& text() const { return m_text; }
    // The text's length in the application's unit.
    std::int64_t length() const;

    std::optional<std::int64_t> toUtf16(std::int64_t offset) const;
    std::optional<std::int64_t> fromUtf16(std::int64_t offset) const;

    // A UTF-16 range as start and end offsets in the application's unit; nothing when the range is
    // negative or runs past the text.
    std::optional<std::pair<std::int64_t, std::int64_t>> fromUtf16(AXRange range) const;
    // Start and end offsets in the application's unit as a UTF-16 range; nothing when the end lies
    // before the start.
    std::optional<AXRange> toUtf16(std::int64_t start, std::int64_t end) const;

private:
    QString m_text;
    Unit m_unit;
};

} // namespace plim
