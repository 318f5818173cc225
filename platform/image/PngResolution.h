#pragma once

#include <filesystem>
#include <optional>

namespace kestrovane {

// The resolution a PNG file states in its pHYs chunk, in dots per inch on each axis. None for a file
// that is no PNG, has no pHYs chunk, or states its density in an unknown unit (an aspect ratio only):
// a decoder's default density is no statement of the file's.
struct PngResolution {
    double dpiWidth = 0;
    double dpiHeight = 0;

    static std::optional<PngResolution> read(const std::filesystem::path&);

    bool operator==(const PngResolution&) const = default;
};

}
