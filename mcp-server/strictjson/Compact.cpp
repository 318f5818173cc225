#include "mcp-server/strictjson/Compact.h"

namespace kestrovane::mcpserver::strictjson {

std::string compacted(std::string_view validText)
{
    std::string out;
    out.reserve(validText.size());
    bool inString = false;
    bool escaped = false;
    for (char byte : validText) {
        if (inString) {
            out += byte;
            if (escaped)
                escaped = false;
            else if (byte == '\\')
                escaped = true;
            else if (byte == '"')
                inString = false;
            continue;
        }
        if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r')
            continue;
        if (byte == '"')
            inString = true;
        out += byte;
    }
    return out;
}

}
