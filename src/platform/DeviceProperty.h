#pragma once

#include <cstdint>
#include <vector>

namespace plim {

// The value of an integer property of an input device: its type (signed or unsigned items), the
// width of each item in bits (8, 16 or 32) and the items themselves. A write keeps type and width.
struct DeviceProperty {
    enum class Type { integer, cardinal };

    Type type = Type::integer;
    int format = 32;
    std::vector<std::int64_t> values;

    bool operator==(const DeviceProperty&) const = default;
};

} // namespace plim
