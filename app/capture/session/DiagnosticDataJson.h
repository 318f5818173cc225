#pragma once

#include "platform/log/DiagnosticData.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace kestrovane {

// Diagnostic values as a JSON object, for breadcrumbs: each value keeps its own JSON type.
nlohmann::json diagnosticDataJson(const DiagnosticData&);

// The value under `key` as text (a number in decimal); empty when absent or of another type.
std::string diagnosticText(const DiagnosticData&, const std::string& key);

}
