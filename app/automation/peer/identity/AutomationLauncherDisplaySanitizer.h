#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrovane {

// Every launcher or host name and path shown to the user passes through here: characters that could
// hide or reorder text become U+FFFD and long names are cut with "…". Pure functions, safe anywhere.
namespace AutomationLauncherDisplaySanitizer {

// The text cut to at most maximumScalars Unicode scalars (its last one then "…"), separators,
// controls, format characters, surrogates, private-use and unassigned code points replaced by U+FFFD
// and spaces and tabs trimmed from both ends. Bytes that are not UTF-8 read as U+FFFD. May be empty.
std::string sanitized(std::string_view text, std::ptrdiff_t maximumScalars);

// The sanitised primary text, else the sanitised fallback, else "Unknown launcher".
std::string label(std::string_view primary, std::string_view fallback, std::ptrdiff_t maximumScalars);

}

}
