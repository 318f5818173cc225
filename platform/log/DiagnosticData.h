#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace kestrovane {

// Values attached to crash-report breadcrumbs and diagnostics: numbers, flags and texts by key.
using DiagnosticValue = std::variant<std::int64_t, double, bool, std::string>;
using DiagnosticData = std::map<std::string, DiagnosticValue>;

}
