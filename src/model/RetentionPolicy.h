#pragma once

#include <QHashFunctions>

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace plim {

// The user's limits on the clip history. The history store applies them when it prunes; the
// settings keep the chosen policy in its JSON form.
struct RetentionPolicy {
    int maxAgeDays = 30;
    int maxUnpinnedCount = 5000;
    std::int64_t maxMediaBytes = 2147483648; // 2 GiB

    // The policy of the three defaults above.
    static constexpr RetentionPolicy defaultPolicy() { return RetentionPolicy {}; }

    bool operator==(const RetentionPolicy&) const = default;

    // {"maxAgeDays":…,"maxUnpinnedCount":…,"maxMediaBytes":…}, always all three, in that order.
    nlohmann::ordered_json toJson() const;
    // All three members are required integers that fit their field; other members are ignored.
    // Throws JsonReadError; the caller decides what to fall back to.
    static RetentionPolicy fromJson(const nlohmann::json& json);
};

std::size_t qHash(const RetentionPolicy& policy, std::size_t seed = 0) noexcept;

} // namespace plim

template <> struct std::hash<plim::RetentionPolicy> {
    std::size_t operator()(const plim::RetentionPolicy& policy) const noexcept { return plim::qHash(policy); }
};
