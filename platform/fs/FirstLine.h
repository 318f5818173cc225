#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane {

// The first line of a small text file such as a sysfs or procfs attribute, without its line feed;
// nothing when the file cannot be read or is empty.
std::optional<std::string> readFirstLine(const std::filesystem::path&);

}
