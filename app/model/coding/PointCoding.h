#pragma once

#include "platform/geometry/Point.h"
#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>

namespace kestrovane {

// A point stored as a JSON array of exactly two numbers, x then y. Writing refuses a non-finite coordinate.
Point decodePoint(const nlohmann::json&, const CodingPath& = {});
nlohmann::json encodePoint(const Point&, const CodingPath& = {});

}
