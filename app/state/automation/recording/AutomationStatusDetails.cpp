#include "app/state/automation/recording/AutomationStatusDetails.h"

#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

nlohmann::json AutomationStatusDetails::encoded() const
{
    nlohmann::json permissionsObject;
    KeyedWriter permissionsWriter(permissionsObject, { "permissions" });
    permissionsWriter.writeJson("screenRecording", encodeEnum(permissions.screenRecording));
    permissionsWriter.writeBool("accessibility", permissions.accessibility);
    permissionsWriter.writeJson("microphone", encodeEnum(permissions.microphone));
    nlohmann::json object;
    KeyedWriter writer(object);
    writer.writeString("version", version);
    writer.writeJson("permissions", std::move(permissionsObject));
    return object;
}

AutomationStatusDetails AutomationStatusDetails::decoded(const nlohmann::json& value, const CodingPath& path)
{
    const KeyedReader reader(value, path);
    const KeyedReader permissions(reader.required("permissions"), reader.pathFor("permissions"));
    return AutomationStatusDetails {
        .version = reader.readString("version"),
        .permissions = {
            .screenRecording = permissions.decode("screenRecording", decodeEnum<PermissionState>),
            .accessibility = permissions.readBool("accessibility"),
            .microphone = permissions.decode("microphone", decodeEnum<MicrophonePermissionState>),
        },
    };
}

}
