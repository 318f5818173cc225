#pragma once

#include <string>
#include <string_view>

namespace kestrovane::mcpserver::strictjson {

// The text as a JSON string literal, quotes included. Bytes that are not UTF-8 become U+FFFD, so a
// written message is always valid JSON whatever text it carries.
std::string jsonString(std::string_view text);

}
