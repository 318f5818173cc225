#pragma once

#include <string>
#include <string_view>

namespace kestrovane {

// Full Unicode upper-casing with the root locale: locale-independent, and one character may become
// several ("ß" becomes "SS"). Ill-formed UTF-8 comes back with replacement characters.
std::string uppercasedLocaleIndependent(std::string_view utf8);

// Full Unicode lower-casing with the POSIX English locale ("en_US_POSIX"), the same for every user
// ("İ" keeps its dot as a combining mark). Ill-formed UTF-8 comes back with replacement characters.
std::string lowercasedEnglishPOSIX(std::string_view utf8);

}
