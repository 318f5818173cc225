#include "app/storage/DurableTemporaryIdentity.h"

#include "platform/fs/FileSystem.h"
#include "platform/json/JsonNumbers.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

template <typename Read>
auto readMember(const nlohmann::json& object, const char* key, const CodingPath& parent, Read read)
{
    auto found = object.find(key);
    if (found == object.end())
        throw CodingError(CodingError::Kind::keyNotFound, parent, std::string("No value for the key \"") + key + "\".");
    CodingPath path = parent;
    path.push_back(key);
    return read(*found, path);
}

}

DurableTemporaryIdentity DurableTemporaryIdentity::of(const FileStatus& status)
{
    return { status.device, status.inode, status.generation, status.fileType() };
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

DurableTemporaryIdentity DurableTemporaryIdentity::fromJson(const nlohmann::json& json, const CodingPath& codingPath)
{
    if (!json.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, codingPath, "Expected an object for a file identity.");
    DurableTemporaryIdentity identity;
    identity.device = readMember(json, "device", codingPath, readUInt64);
    identity.inode = readMember(json, "inode", codingPath, readUInt64);
    identity.generation = readMember(json, "generation", codingPath, readUInt64);
    identity.fileType = readMember(json, "fileType", codingPath, readUInt32);
    return identity;
}

nlohmann::json toJson(const DurableTemporaryIdentity& identity)
{
    return {
        { "device", identity.device },
        { "inode", identity.inode },
        { "generation", identity.generation },
        { "fileType", identity.fileType },
    };
}

}
