#pragma once

#include "model/Rect.h"

#include <nlohmann/json_fwd.hpp>

namespace plim {

class JsonReader;

// A rectangle's stored form: an object with "x", "y", "width" and "height", in that order.
// Non-finite numbers go in as they are; the JSON writer refuses them, so a caller that wants
// the rest of a record kept drops such a rectangle first.
nlohmann::ordered_json rectToJson(const Rect& rect);

// Reads the four members, all required numbers; throws JsonReadError otherwise.
Rect rectFromJson(const JsonReader& object);

} // namespace plim
