#include "app/state/automation/AutomationExportStatus.h"

#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

nlohmann::json AutomationExportStatus::encode(const AutomationExportStatus& status)
{
    nlohmann::json object { { "state", rawValue(status.state) } };
    if (status.progress)
        object["progress"] = *status.progress;
    if (status.outputPath)
        object["outputPath"] = *status.outputPath;
    if (status.message)
        object["message"] = *status.message;
    if (status.code)
        object["code"] = *status.code;
    if (status.recoveryPaths)
        object["recoveryPaths"] = *status.recoveryPaths;
    if (status.details)
        object["details"] = *status.details;
    if (status.warning)
        object["warning"] = encodeExportRecoveryWarning(*status.warning);
    return object;
}

AutomationExportStatus AutomationExportStatus::decode(const nlohmann::json& value)
{
    KeyedReader reader(value);
    auto readStringElement = [](const nlohmann::json& element, const CodingPath& path) { return readString(element, path); };
    AutomationExportStatus status;
    status.state = reader.decode("state", decodeEnum<State>);
    status.progress = reader.readDoubleIfPresent("progress");
    status.outputPath = reader.readStringIfPresent("outputPath");
    status.message = reader.readStringIfPresent("message");
    status.code = reader.readStringIfPresent("code");
    status.recoveryPaths = reader.decodeIfPresent(
        "recoveryPaths", [&](const nlohmann::json& paths, const CodingPath& path) { return readArray(paths, path, readStringElement); });
    status.details = reader.readStringIfPresent("details");
    status.warning = reader.decodeIfPresent("warning", [](const nlohmann::json& warning, const CodingPath& path) {
        return decodeExportRecoveryWarning(warning, path);
    });
    return status;
}

}
