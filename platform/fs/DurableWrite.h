#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// Replaces the file at path with bytes so that after a crash it holds either the old or the new
// content, never a mix: a temporary file beside it, written and flushed, renamed over the target,
// then the folder flushed. Parent folders are created (mode 0700). Throws PosixError.
void writeFileDurably(const std::filesystem::path&, std::string_view bytes, unsigned mode = 0600);

// Reads a whole regular file of at most maximumBytes. Nothing when it does not exist; throws
// PosixError on any other failure, and when the file is larger than allowed (EFBIG).
std::optional<std::string> readFileIfPresent(const std::filesystem::path&, std::size_t maximumBytes);

}
