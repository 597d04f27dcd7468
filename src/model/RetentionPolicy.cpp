/*
 * Converts the limits to and from JSON and hashes the same three fields that equality compares, so
 * equal policies hash alike for the same seed.
 */
#include "model/RetentionPolicy.h"

#include "model/JsonReader.h"

namespace plim {

nlohmann::ordered_json RetentionPolicy::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["maxAgeDays"] = maxAgeDays;
    json["maxUnpinnedCount"] = maxUnpinnedCount;
    json["maxMediaBytes"] = maxMediaBytes;
    return json;
}

RetentionPolicy RetentionPolicy::fromJson(const nlohmann::json& json)
{
    const JsonReader reader(json, "RetentionPolicy");
    RetentionPolicy policy;
    policy.maxAgeDays = reader.requiredInt("maxAgeDays");
    policy.maxUnpinnedCount = reader.requiredInt("maxUnpinnedCount");
    // Needs the 64-bit read: the default of 2147483648 is already one more than a signed 32-bit
    // integer can hold.
    policy.maxMediaBytes = reader.requiredInt64("maxMediaBytes");
    return policy;
}

std::size_t qHash(const RetentionPolicy& policy, std::size_t seed) noexcept
{
    return qHashMulti(seed, policy.maxAgeDays, policy.maxUnpinnedCount, policy.maxMediaBytes);
}

} // namespace plim
