#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace kestrovane::mcpserver::protocol {

// The identifier of a request, with its JSON type: the integer 7 and the string "7" name different requests,
// and a response must carry the identifier back in the type it came in.
struct RequestId {
    std::variant<std::int64_t, std::string> value;

    bool operator==(const RequestId&) const = default;

    // A text that tells identifiers apart across types: "n:" and the digits of an integer, "s:" and a string.
    std::string key() const;
    // The identifier as JSON text.
    std::string json() const;
    // A string token or an integer number token; anything else (null, a fraction, an object) throws.
    static RequestId fromJson(std::string_view raw);
};

}
