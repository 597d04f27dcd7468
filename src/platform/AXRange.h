#pragma once

#include <cstdint>

namespace plim {

// A range of characters of an element's text, counted in UTF-16 units from the start of the text.
struct AXRange {
    std::int64_t location = 0;
    std::int64_t length = 0;

    bool operator==(const AXRange&) const = default;
};

} // namespace plim
