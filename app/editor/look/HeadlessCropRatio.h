#pragma once

#include <optional>

namespace kestrovane {

// The ratio an agent asks a crop to keep: a fixed width ÷ height in source pixels, or free.
struct HeadlessCropRatio {
    // None for a free crop.
    std::optional<double> fixedRatio;

    static HeadlessCropRatio fixed(double ratio) { return { ratio }; }
    static HeadlessCropRatio free() { return {}; }

    bool operator==(const HeadlessCropRatio&) const = default;
};

}
