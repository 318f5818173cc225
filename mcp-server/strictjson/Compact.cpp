#include "mcp-server/strictjson/Compact.h"

namespace kestrovane::mcpserver::strictjson {

namespace {

// The end of the string literal whose opening quote is at start, past its closing quote (or the text's end).
std::size_t endOfString(std::string_view text, std::size_t start)
{
    std::size_t position = start + 1;
    while (position < text.size()) {
        const char byte = text[position];
        if (byte == '"')
            return position + 1;
        position += byte == '\\' ? 2 : 1;
    }
    return text.size();
}

}

std::string compacted(std::string_view validText)
{
    std::string out;
    out.reserve(validText.size());
    std::size_t position = 0;
    while (position < validText.size()) {
        const char byte = validText[position];
        if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r') {
            ++position;
            continue;
        }
        // Strings are copied whole: they hold the bulk of large texts and never lose a byte.
        const std::size_t end = byte == '"' ? endOfString(validText, position) : position + 1;
        out.append(validText.substr(position, std::min(end, validText.size()) - position));
        position = end;
    }
    return out;
}

}
