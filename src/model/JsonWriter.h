#pragma once

#include "model/Error.h"

#include <QByteArray>

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace plim {

enum class JsonLayout {
    compact, // no white space at all: {"a":1,"b":[1,2]}
    pretty, // two-space indentation, one member or element per line, "key" : value
};

enum class JsonKeyOrder {
    declared, // the order in which the members were inserted
    sorted, // by the UTF-8 bytes of the keys, at every level
};

enum class JsonSlashes {
    escaped, // "/" written as "\/"
    plain,
};

struct JsonFormat {
    JsonLayout layout = JsonLayout::compact;
    JsonKeyOrder keyOrder = JsonKeyOrder::declared;
    JsonSlashes slashes = JsonSlashes::escaped;

    bool operator==(const JsonFormat&) const = default;
};

// A value the writer cannot express: a NaN or infinite number, binary data, a string that is not
// valid UTF-8.
class JsonWriteError : public Error {
public:
    using Error::Error;
};

// The one JSON writer of the program, so that every file and payload it writes has the same byte
// form. Empty objects and arrays are {} and [] in both layouts. Strings escape the quote, the
// backslash and control characters (\b \f \n \r \t, else \u00xx) and, when asked, "/"; every
// other character is written as UTF-8. Numbers never depend on the locale: integers as they are,
// doubles that are whole and within +-2^53 without a fraction ("1", "-0"), other doubles in the
// shortest form that reads back to the same value ("0.1", "1e+300").
// Pure functions; safe from any thread. Throw JsonWriteError.
class JsonWriter {
public:
    static std::string write(const nlohmann::ordered_json& value, const JsonFormat& format = {});
    // A nlohmann::json keeps its members sorted by key already; `declared` then means that order.
    static std::string write(const nlohmann::json& value, const JsonFormat& format = {});

    static QByteArray writeBytes(const nlohmann::ordered_json& value, const JsonFormat& format = {});
    static QByteArray writeBytes(const nlohmann::json& value, const JsonFormat& format = {});
};

} // namespace plim
