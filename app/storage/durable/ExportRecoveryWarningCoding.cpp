#include "app/storage/durable/ExportError.h"

#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

nlohmann::json encodeExportRecoveryWarning(const ExportRecoveryWarning& warning)
{
    nlohmann::json object = nlohmann::json::object();
    KeyedWriter writer(object);
    writer.writeString("code", warning.code);
    writer.writeString("message", warning.message);
    writer.writeJson("recoveryPaths", nlohmann::json(warning.recoveryPaths));
    writer.writeString("journalPath", warning.journalPath);
    return object;
}

ExportRecoveryWarning decodeExportRecoveryWarning(const nlohmann::json& value, const std::vector<std::string>& codingPath)
{
    KeyedReader reader(value, codingPath);
    auto readStringElement = [](const nlohmann::json& element, const CodingPath& path) { return readString(element, path); };
    ExportRecoveryWarning warning;
    warning.code = reader.readString("code");
    warning.message = reader.readString("message");
    warning.recoveryPaths = reader.decode("recoveryPaths",
        [&](const nlohmann::json& paths, const CodingPath& path) { return readArray(paths, path, readStringElement); });
    warning.journalPath = reader.readString("journalPath");
    return warning;
}

}
