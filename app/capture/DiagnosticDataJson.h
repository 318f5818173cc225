#pragma once

#include "platform/log/DiagnosticData.h"

#include <nlohmann/json_fwd.hpp>

namespace kestrovane {

// Diagnostic values as a JSON object, for breadcrumbs: each value keeps its own JSON type.
nlohmann::json diagnosticDataJson(const DiagnosticData&);

}
