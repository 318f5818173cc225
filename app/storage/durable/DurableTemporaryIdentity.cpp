#include "app/storage/durable/DurableTemporaryIdentity.h"

#include "platform/fs/FileSnapshot.h"
#include "platform/fs/FileSystem.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/KeyedReader.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>

namespace kestrovane {

DurableTemporaryIdentity DurableTemporaryIdentity::of(const FileStatus& status)
{
    return of(FileSnapshot::from(status));
}

DurableTemporaryIdentity DurableTemporaryIdentity::of(const FileSnapshot& snapshot)
{
    return { snapshot.device, snapshot.inode, snapshot.generation, snapshot.fileType() };
}

std::optional<DurableTemporaryIdentity> DurableTemporaryIdentity::capture(const std::filesystem::path& path, FileSystem& fileSystem)
{
    auto status = fileSystem.statusAtIfPresent(AT_FDCWD, path.string());
    if (!status)
        return std::nullopt;
    return of(*status);
}

std::optional<DurableTemporaryIdentity> DurableTemporaryIdentity::capture(const std::filesystem::path& path)
{
    return capture(path, FileSystem::real());
}

DurableTemporaryIdentity DurableTemporaryIdentity::decode(const nlohmann::json& json, const CodingPath& codingPath)
{
    KeyedReader reader(json, codingPath);
    return {
        reader.decode("device", readUInt64),
        reader.decode("inode", readUInt64),
        reader.decode("generation", readUInt64),
        reader.decode("fileType", readUInt32),
    };
}

nlohmann::json DurableTemporaryIdentity::encode(const DurableTemporaryIdentity& identity, const CodingPath&)
{
    return {
        { "device", identity.device },
        { "inode", identity.inode },
        { "generation", identity.generation },
        { "fileType", identity.fileType },
    };
}

}
