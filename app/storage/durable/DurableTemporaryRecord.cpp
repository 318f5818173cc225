#include "app/storage/durable/DurableTemporaryRecord.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

nlohmann::json encodeText(const std::string& value, const CodingPath&)
{
    return value;
}

}

DurableTemporaryRecord DurableTemporaryRecord::decode(const nlohmann::json& json, const CodingPath& path)
{
    KeyedReader reader(json, path);
    DurableTemporaryRecord record;
    record.id = reader.decode("id", Uuid::decode);
    record.temporaryPath = reader.readString("temporaryPath");
    record.destinationPath = reader.readString("destinationPath");
    record.recoveryPath = reader.readStringIfPresent("recoveryPath");
    record.temporaryIdentity = reader.decodeIfPresent("temporaryIdentity", DurableTemporaryIdentity::decode);
    record.expectedDisplacedIdentity = reader.decodeIfPresent("expectedDisplacedIdentity", DurableTemporaryIdentity::decode);
    record.artifactIdentity = reader.decodeIfPresent("artifactIdentity", DurableTemporaryIdentity::decode);
    record.cleanupClaimPath = reader.readStringIfPresent("cleanupClaimPath");
    record.cleanupHoldingIdentity = reader.decodeIfPresent("cleanupHoldingIdentity", DurableTemporaryIdentity::decode);
    record.phase = reader.decode("phase", decodeEnum<Phase>);
    record.operation = reader.decode("operation", decodeEnum<Operation>);
    record.createdAt = reader.readDouble("createdAt");
    record.updatedAt = reader.readDouble("updatedAt");
    record.expectedDisplacedVersion = reader.decodeIfPresent("expectedDisplacedVersion", RegularCommitFileVersion::decode);
    record.artifactVersion = reader.decodeIfPresent("artifactVersion", RegularCommitFileVersion::decode);
    record.expectedDisplacedProjectVersion = reader.decodeIfPresent("expectedDisplacedProjectVersion", ProjectBundleDurableVersion::decode);
    record.artifactProjectVersion = reader.decodeIfPresent("artifactProjectVersion", ProjectBundleDurableVersion::decode);
    record.ownsMarkedReplacementTemporary = reader.readBoolIfPresent("ownsMarkedReplacementTemporary");
    return record;
}

nlohmann::json DurableTemporaryRecord::encode(const DurableTemporaryRecord& record, const CodingPath& path)
{
    nlohmann::json json;
    KeyedWriter writer(json, path);
    writer.encode("id", record.id, Uuid::encode);
    writer.writeString("temporaryPath", record.temporaryPath);
    writer.writeString("destinationPath", record.destinationPath);
    writer.encodeIfPresent("recoveryPath", record.recoveryPath, encodeText);
    writer.encodeIfPresent("temporaryIdentity", record.temporaryIdentity, DurableTemporaryIdentity::encode);
    writer.encodeIfPresent("expectedDisplacedIdentity", record.expectedDisplacedIdentity, DurableTemporaryIdentity::encode);
    writer.encodeIfPresent("artifactIdentity", record.artifactIdentity, DurableTemporaryIdentity::encode);
    writer.encodeIfPresent("cleanupClaimPath", record.cleanupClaimPath, encodeText);
    writer.encodeIfPresent("cleanupHoldingIdentity", record.cleanupHoldingIdentity, DurableTemporaryIdentity::encode);
    writer.encode("phase", record.phase, encodeEnum<Phase>);
    writer.encode("operation", record.operation, encodeEnum<Operation>);
    writer.writeDouble("createdAt", record.createdAt);
    writer.writeDouble("updatedAt", record.updatedAt);
    writer.encodeIfPresent("expectedDisplacedVersion", record.expectedDisplacedVersion, RegularCommitFileVersion::encode);
    writer.encodeIfPresent("artifactVersion", record.artifactVersion, RegularCommitFileVersion::encode);
    writer.encodeIfPresent("expectedDisplacedProjectVersion", record.expectedDisplacedProjectVersion, ProjectBundleDurableVersion::encode);
    writer.encodeIfPresent("artifactProjectVersion", record.artifactProjectVersion, ProjectBundleDurableVersion::encode);
    if (record.ownsMarkedReplacementTemporary)
        writer.writeBool("ownsMarkedReplacementTemporary", *record.ownsMarkedReplacementTemporary);
    return json;
}

}
