#include "mouse/ScrollReversalPlan.h"

namespace plim {

namespace {

// Whether the opposite of `value` still fits a signed item of `format` bits (the most negative
// one has no opposite there).
bool negationFits(std::int64_t value, int format)
{
    const std::int64_t lowest = -(std::int64_t { 1 } << (format - 1));
    return value != lowest;
}

} // namespace

std::optional<ScrollReversalPlan> ScrollReversalPlan::make(
    ScrollDriver driver, const DeviceProperty& original, ScrollAxes axes)
{
    if (original.values.empty()) {
        return std::nullopt;
    }
    ScrollReversalPlan plan { original, std::nullopt };
    if (driver == ScrollDriver::libinput) {
        if (axes.vertical) {
            plan.target.values.front() = original.values.front() != 0 ? 0 : 1;
            if (!axes.horizontal) {
                plan.note = ScrollDeviceNote::Kind::reversedBothAxes;
            }
        } else if (axes.horizontal) {
            plan.note = ScrollDeviceNote::Kind::leftUnchanged;
        }
        return plan;
    }
    // A distance without a sign has no opposite to turn to.
    if (original.type != DeviceProperty::Type::integer) {
        return std::nullopt;
    }
    const bool reverseVertical = axes.vertical;
    const bool reverseHorizontal = axes.horizontal && original.values.size() > 1;
    if ((reverseVertical && !negationFits(original.values[0], original.format))
        || (reverseHorizontal && !negationFits(original.values[1], original.format))) {
        return std::nullopt;
    }
    if (reverseVertical) {
        plan.target.values[0] = -original.values[0];
    }
    if (reverseHorizontal) {
        plan.target.values[1] = -original.values[1];
    }
    return plan;
}

} // namespace plim
