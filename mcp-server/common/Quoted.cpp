#include "mcp-server/common/Quoted.h"

#include "platform/text/UnicodeScalars.h"

#include <cstdio>

namespace kestrovane::mcpserver::common {

namespace {

char32_t codePointOf(std::string_view sequence)
{
    auto lead = static_cast<unsigned char>(sequence[0]);
    char32_t value = sequence.size() == 2 ? lead & 0x1F : sequence.size() == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t index = 1; index < sequence.size(); ++index)
        value = (value << 6) | (static_cast<unsigned char>(sequence[index]) & 0x3F);
    return value;
}

void appendEscape(std::string& out, const char* format, unsigned value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

}

std::string quoted(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t index = 0;
    while (index < text.size()) {
        auto byte = static_cast<unsigned char>(text[index]);
        if (byte >= 0x80) {
            std::size_t length = UnicodeScalars::sequenceLength(text.substr(index));
            if (length == 0) {
                appendEscape(out, "\\x%02x", byte);
                ++index;
                continue;
            }
            char32_t codePoint = codePointOf(text.substr(index, length));
            if (codePoint < 0xA0)
                appendEscape(out, "\\u%04x", static_cast<unsigned>(codePoint));
            else
                out.append(text.substr(index, length));
            index += length;
            continue;
        }
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7F)
                appendEscape(out, "\\x%02x", byte);
            else
                out += static_cast<char>(byte);
        }
        ++index;
    }
    out += '"';
    return out;
}

}
