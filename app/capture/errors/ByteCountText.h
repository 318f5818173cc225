#pragma once

#include <cstdint>
#include <string>

namespace kestrovane {

// A byte count as the recording messages show free space: the file-size text held to megabytes and
// gigabytes, so small amounts read "0.1 MB" and "0 MB" for nothing at all (a count is never mistaken for
// "unknown"), and large ones stay in gigabytes.
std::string fileByteCountText(std::int64_t bytes);

}
