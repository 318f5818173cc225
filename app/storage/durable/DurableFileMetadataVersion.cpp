#include "app/storage/durable/DurableFileMetadataVersion.h"

#include "app/storage/durable/DurableFileMetadataCapture.h"
#include "app/storage/durable/DurableFileReadbackError.h"
#include "platform/fs/FileSystem.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

DurableFileMetadataVersion DurableFileMetadataVersion::capture(int fd, const NameExclusion& excluding)
{
    return capture(fd, excluding, FileSystem::real());
}

DurableFileMetadataVersion DurableFileMetadataVersion::capture(int fd, const NameExclusion& excluding, FileSystem& fileSystem)
{
    return capture(fd, excluding, fileSystem, fileSystem.status(fd));
}

DurableFileMetadataVersion DurableFileMetadataVersion::capture(int fd, const NameExclusion& excluding, FileSystem& fileSystem,
    const FileStatus& statusJustTaken)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return DurableFileMetadataCapture::capture(fd, excluding, fileSystem, attempt == 1 ? statusJustTaken : fileSystem.status(fd));
        } catch (const DurableFileReadbackError& error) {
            // Only metadata moved: try again at once; a file that keeps moving is left alone.
            if (attempt >= DurableFileMetadataCapture::attemptsPerCapture)
                throw DurableFileReadbackError(error.phase());
        }
    }
}

std::string DurableFileMetadataVersion::canonicalRecord() const
{
    std::string record(DurableFileMetadataCapture::metadataRecordTag);
    appendUInt64BigEndian(record, static_cast<std::uint64_t>(schemaVersion));
    appendUInt64BigEndian(record, extendedAttributeCount);
    appendUInt64BigEndian(record, extendedAttributeDigest.size());
    record.append(extendedAttributeDigest.begin(), extendedAttributeDigest.end());
    record.push_back(hasExtendedACL ? '\x01' : '\x00');
    appendUInt64BigEndian(record, aclEntryCount);
    appendUInt64BigEndian(record, aclDigest.size());
    record.append(aclDigest.begin(), aclDigest.end());
    return record;
}

DurableFileMetadataVersion DurableFileMetadataVersion::decode(const nlohmann::json& json, const CodingPath& path)
{
    KeyedReader reader(json, path);
    return {
        reader.readInt64("schemaVersion"),
        reader.decode("extendedAttributeCount", readUInt64),
        reader.decode("extendedAttributeDigest", decodeStoredBytes),
        reader.readBool("hasExtendedACL"),
        reader.decode("aclEntryCount", readUInt64),
        reader.decode("aclDigest", decodeStoredBytes),
    };
}

nlohmann::json DurableFileMetadataVersion::encode(const DurableFileMetadataVersion& version, const CodingPath& path)
{
    return {
        { "schemaVersion", version.schemaVersion },
        { "extendedAttributeCount", version.extendedAttributeCount },
        { "extendedAttributeDigest", encodeStoredBytes(version.extendedAttributeDigest, path) },
        { "hasExtendedACL", version.hasExtendedACL },
        { "aclEntryCount", version.aclEntryCount },
        { "aclDigest", encodeStoredBytes(version.aclDigest, path) },
    };
}

}
