#include "mcp-server/strictjson/JsonString.h"

#include <nlohmann/json.hpp>

namespace kestrovane::mcpserver::strictjson {

std::string jsonString(std::string_view text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}
