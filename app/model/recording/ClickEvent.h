#pragma once

#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>

namespace kestrovane {

// One click placed at a time (source seconds) and a normalised position.
struct ClickEvent {
    double timestamp = 0;
    double x = 0;
    double y = 0;

    // All three keys are required. Zoom click targets are coded the same way.
    static ClickEvent decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const ClickEvent&, const CodingPath& = {});

    bool operator==(const ClickEvent&) const = default;
};

}
