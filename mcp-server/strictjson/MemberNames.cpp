#include "mcp-server/strictjson/MemberNames.h"

#include "mcp-server/strictjson/TokenReader.h"

namespace kestrovane::mcpserver::strictjson {

std::optional<std::string> MemberNames::insert(std::string_view rawString)
{
    std::string_view name = rawString.substr(1, rawString.size() - 2);
    if (TokenReader::hasEscapes(rawString))
        name = m_decoded.emplace_back(TokenReader::decodedString(rawString));
    if (!m_names.insert(name).second)
        return std::string(name);
    return std::nullopt;
}

}
