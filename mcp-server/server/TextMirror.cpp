#include "mcp-server/server/ToolResults.h"

#include "mcp-server/strictjson/Compact.h"

namespace kestrovane::mcpserver::server {

std::string textMirror(std::string_view structured)
{
    if (structured.size() <= textMirrorLimit)
        return strictjson::compacted(structured);
    return "{\"notice\":\"The full Kestrovane result is available in structuredContent; the redundant text mirror was omitted "
           "because it exceeded the bounded mirror limit.\",\"responseBytes\":"
        + std::to_string(structured.size()) + "}";
}

}
