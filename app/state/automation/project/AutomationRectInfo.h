#pragma once

#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>

namespace kestrovane {

// A rectangle exchanged with agents: a window crop or target area in points, or a crop or mosaic in
// 0-1 fractions. Every key is always written.
struct AutomationRectInfo {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static AutomationRectInfo decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const AutomationRectInfo&, const CodingPath& = {});
    bool operator==(const AutomationRectInfo&) const = default;
};

}
