#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kestrovane {

// Which key presses the keystroke overlay records and how each key is named.
namespace KeystrokeCapturePolicy {

// Keys recorded even without Command or Control: navigation and editing keys, and F1 to F20.
const std::set<std::uint32_t>& specialKeyCodes();
// Fixed labels that win over whatever the keyboard layout says.
const std::map<std::uint32_t, std::string>& specialKeyLabels();

// The key cap label of a key, given the text the key produces in the current layout with no modifiers
// (none when the layout gives nothing). None means the key is not recorded.
std::optional<std::string> keyLabel(std::uint32_t keyCode, std::optional<std::string_view> baseLayoutCharacters);

}

}
