#include "platform/capture/X11WindowTexts.h"

#include "platform/text/UnicodeScalars.h"

namespace kestrovane::X11WindowTexts {

namespace {

// The text up to its first NUL, if any.
std::string_view ended(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

constexpr unsigned long largestProcessNumber = 0x7FFFFFFFul;

}

std::string utf8FromLatin1(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const unsigned char byte : bytes) {
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
        } else {
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

ClassNames classNames(std::string_view bytes)
{
    const std::string_view instance = ended(bytes);
    const std::string_view className = instance.size() < bytes.size() ? ended(bytes.substr(instance.size() + 1)) : std::string_view();
    return { utf8FromLatin1(instance), utf8FromLatin1(className) };
}

std::optional<std::string> applicationIdentifier(const ClassNames& names)
{
    if (!names.instance.empty())
        return names.instance;
    if (!names.className.empty())
        return names.className;
    return std::nullopt;
}

std::optional<std::int32_t> statedProcess(const std::vector<unsigned long>& items)
{
    if (items.empty() || items.front() == 0 || items.front() > largestProcessNumber)
        return std::nullopt;
    return static_cast<std::int32_t>(items.front());
}

std::optional<std::string> title(std::string_view utf8Name, std::string_view latin1Name)
{
    std::string name = UnicodeScalars::repaired(std::string(utf8Name));
    if (name.empty())
        name = utf8FromLatin1(latin1Name);
    if (name.empty())
        return std::nullopt;
    return name;
}

}
