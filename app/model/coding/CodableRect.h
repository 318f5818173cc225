#pragma once

#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>

namespace kestrovane {

// A rectangle of four doubles as stored in JSON. All four keys are required; nothing is normalised,
// so negative sizes read and write as they are.
struct CodableRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static CodableRect decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const CodableRect&, const CodingPath& = {});

    bool operator==(const CodableRect&) const = default;
};

}
