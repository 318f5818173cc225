#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kestrovane {

// The bytes that this user may still write on the volume holding the path (the blocks free to
// unprivileged writers, so the root reserve does not count). Nothing when the volume cannot be asked,
// for example because the path does not exist.
std::optional<std::int64_t> availableCapacityForImportantUsage(const std::filesystem::path&);

}
