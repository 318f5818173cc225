#pragma once

#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace kestrovane {

// Strict readers of the non-numeric scalars: the JSON kind must match, nothing is converted.
std::string readString(const nlohmann::json&, const CodingPath& = {});
bool readBool(const nlohmann::json&, const CodingPath& = {});

// A double that must be finite. Parsed JSON never holds NaN or infinity, but values built in memory can.
double readFiniteDouble(const nlohmann::json&, const CodingPath& = {});

// The one check every writer makes before putting a double into JSON: the JSON writer would otherwise
// write NaN and infinity as null, and the file would no longer read back.
double requireFinite(double, const CodingPath&);

// "Expected to decode <type> but found <kind> instead.", the text of every type mismatch.
[[noreturn]] void throwTypeMismatch(const char* expectedType, const nlohmann::json& found, const CodingPath&);

}
