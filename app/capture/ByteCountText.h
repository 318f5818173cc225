#pragma once

#include <cstdint>
#include <string>

namespace kestrovane {

// A byte count as file sizes are shown to people: decimal units (1 MB = 1,000,000 bytes), megabytes
// below a gigabyte with at most one fraction digit, gigabytes from there with at most two, trailing
// zeros dropped. "0 MB" for nothing at all, so a count is never mistaken for "unknown".
std::string fileByteCountText(std::int64_t bytes);

}
