#pragma once

#include <filesystem>
#include <vector>

namespace kestrovane {

// The first URL of each file, two URLs naming one file when their standardized paths agree; the kept
// URLs are the caller's, unchanged and in order. Every recorder's rescue passes these.
std::vector<std::filesystem::path> distinctRecordingFiles(const std::vector<std::filesystem::path>& urls);

}
