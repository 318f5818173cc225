#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

namespace kestrovane::test {

// ffprobe's JSON report of a file's streams and format: the independent reading of what a writer
// wrote. Empty when ffprobe cannot read the file.
nlohmann::json ffprobeReport(const std::filesystem::path&);

}
