#pragma once

#include "platform/log/Log.h"

#include <nlohmann/json_fwd.hpp>

#include <string_view>

namespace kestrovane::DeviceCaptureLogs {

// Category "DeviceCapture".
const Log& session();
// A breadcrumb of category "device.capture".
void breadcrumb(std::string_view message, const nlohmann::json& data);

}
