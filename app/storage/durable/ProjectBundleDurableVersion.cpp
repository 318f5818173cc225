#include "app/storage/durable/ProjectBundleDurableVersion.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/KeyedReader.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

ProjectBundleDurableVersion ProjectBundleDurableVersion::decode(const nlohmann::json& json, const CodingPath& path)
{
    KeyedReader reader(json, path);
    return {
        reader.readInt64("schemaVersion"),
        reader.decode("rootIdentity", DurableTemporaryIdentity::decode),
        reader.decode("entryCount", readUInt64),
        reader.decode("manifestDigest", decodeStoredBytes),
    };
}

nlohmann::json ProjectBundleDurableVersion::encode(const ProjectBundleDurableVersion& version, const CodingPath& path)
{
    return {
        { "schemaVersion", version.schemaVersion },
        { "rootIdentity", DurableTemporaryIdentity::encode(version.rootIdentity, path) },
        { "entryCount", version.entryCount },
        { "manifestDigest", encodeStoredBytes(version.manifestDigest, path) },
    };
}

}
