#include "app/capture/device/session/DeviceCaptureLogs.h"

#include "platform/log/Breadcrumb.h"

#include <nlohmann/json.hpp>

namespace kestrovane::DeviceCaptureLogs {

const Log& session()
{
    static const Log log("DeviceCapture");
    return log;
}

void breadcrumb(std::string_view message, const nlohmann::json& data)
{
    addBreadcrumb("device.capture", message, data);
}

}
