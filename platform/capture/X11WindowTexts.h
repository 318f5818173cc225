#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// What the properties other programs set on their windows say, read from their bytes: nothing here
// trusts them to be short, ended, valid text or a possible process. One reading for every part that
// lists windows or names the active one.
namespace X11WindowTexts {

// WM_CLASS: two strings, the instance first, each ended by a NUL (a missing end ends the property).
// Both as UTF-8 from the ISO 8859-1 the property is in; empty when absent.
struct ClassNames {
    std::string instance;
    std::string className;
    bool operator==(const ClassNames&) const = default;
};
ClassNames classNames(std::string_view bytes);

// The instance, else the class: the identifier of the window's application; none when both are empty.
std::optional<std::string> applicationIdentifier(const ClassNames&);

// _NET_WM_PID: the first item, when it is a process number a process can have (1 to 2^31 - 1).
std::optional<std::int32_t> statedProcess(const std::vector<unsigned long>& items);

// The window's title: _NET_WM_NAME (UTF-8, repaired where it is not), else WM_NAME (ISO 8859-1);
// none when both are empty.
std::optional<std::string> title(std::string_view utf8Name, std::string_view latin1Name);

// A STRING property's bytes, each one character of ISO 8859-1, as UTF-8.
std::string utf8FromLatin1(std::string_view bytes);

}

}
