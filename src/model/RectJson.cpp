/*
 * Converts a rectangle to and from JSON using the stored origin and size, not the standardized
 * edges, so a negative width or height is written with its sign.
 */
#include "model/RectJson.h"

#include "model/JsonReader.h"

namespace plim {

nlohmann::ordered_json rectToJson(const Rect& rect)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["x"] = rect.origin.x;
    json["y"] = rect.origin.y;
    json["width"] = rect.size.width;
    json["height"] = rect.size.height;
    return json;
}

Rect rectFromJson(const JsonReader& object)
{
    return Rect(object.requiredDouble("x"), object.requiredDouble("y"), object.requiredDouble("width"),
        object.requiredDouble("height"));
}

} // namespace plim
