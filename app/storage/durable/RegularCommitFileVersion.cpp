#include "app/storage/durable/RegularCommitFileVersion.h"

#include "platform/fs/FileStatus.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

using Version = RegularCommitFileVersion;

bool hasFlagsAndBirth(const Version& version)
{
    return version.flags && version.birthSeconds && version.birthNanoseconds;
}

// Identity, mode, ownership, link count, size, birth and modification time: what a rename or a
// metadata change leaves alone and a write or a replacement does not.
bool sameContentFields(const Version& left, const Version& right)
{
    return Version::ContentFingerprint(left) == Version::ContentFingerprint(right);
}

bool sameAttributes(const std::optional<DurableFileMetadataVersion>& left, const std::optional<DurableFileMetadataVersion>& right)
{
    if (!left || !right)
        return !left && !right;
    return left->extendedAttributeCount == right->extendedAttributeCount && left->extendedAttributeDigest == right->extendedAttributeDigest;
}

bool sameAcl(const std::optional<DurableFileMetadataVersion>& left, const std::optional<DurableFileMetadataVersion>& right)
{
    if (!left || !right)
        return !left && !right;
    return left->hasExtendedACL == right->hasExtendedACL && left->aclEntryCount == right->aclEntryCount && left->aclDigest == right->aclDigest;
}

bool flagsAcceptable(std::uint32_t observed, std::uint32_t expected, bool toleratingBookkeepingFlagRemoval)
{
    if (toleratingBookkeepingFlagRemoval)
        return ((observed ^ expected) & ~Version::bookkeepingFlags) == 0;
    bool keepsExpected = (observed & expected) == expected;
    bool extrasAreBookkeeping = (observed & ~expected & ~Version::bookkeepingFlags) == 0;
    return keepsExpected && extrasAreBookkeeping;
}

}

Version Version::from(const FileStatus& status, std::optional<DurableFileMetadataVersion> metadata,
    std::optional<DurableFileContentProof> proof)
{
    Version version;
    version.identity = DurableTemporaryIdentity::of(status);
    version.mode = status.mode;
    version.flags = status.flags;
    version.owner = status.owner;
    version.group = status.group;
    version.linkCount = status.linkCount;
    version.size = status.size;
    version.birthSeconds = status.birth.seconds;
    version.birthNanoseconds = status.birth.nanoseconds;
    version.modificationSeconds = status.modification.seconds;
    version.modificationNanoseconds = status.modification.nanoseconds;
    version.changeSeconds = status.change.seconds;
    version.changeNanoseconds = status.change.nanoseconds;
    version.metadataVersion = std::move(metadata);
    version.contentProof = std::move(proof);
    return version;
}

std::vector<std::string> Version::renameDifferences(const Version& from) const
{
    std::vector<std::string> labels;
    auto note = [&](bool differs, const char* label) {
        if (differs)
            labels.emplace_back(label);
    };
    note(identity != from.identity, "identity");
    note(mode != from.mode, "mode");
    note(flags != from.flags, "flags");
    note(owner != from.owner || group != from.group, "ownership");
    note(linkCount != from.linkCount, "linkCount");
    note(size != from.size, "size");
    note(birthSeconds != from.birthSeconds || birthNanoseconds != from.birthNanoseconds, "birthTime");
    note(modificationSeconds != from.modificationSeconds || modificationNanoseconds != from.modificationNanoseconds, "modificationTime");
    note(!sameAttributes(metadataVersion, from.metadataVersion), "extendedAttributes");
    note(!sameAcl(metadataVersion, from.metadataVersion), "acl");
    note(contentProof != from.contentProof, "contentProof");
    return labels;
}

std::string Version::joinedDifferences(const std::vector<std::string>& labels)
{
    std::string text;
    for (const auto& label : labels)
        text += (text.empty() ? "" : ",") + label;
    return text;
}

bool Version::matchesStatExactly(const Version& other) const
{
    return hasFlagsAndBirth(*this) && hasFlagsAndBirth(other) && flags == other.flags && sameContentFields(*this, other)
        && changeSeconds == other.changeSeconds && changeNanoseconds == other.changeNanoseconds;
}

bool Version::matchesRenamedVersion(const Version& expected, bool requiringEqualMetadata, bool toleratingBookkeepingFlagRemoval) const
{
    if (!metadataVersion)
        return false;
    if (requiringEqualMetadata && (!expected.metadataVersion || *expected.metadataVersion != *metadataVersion))
        return false;
    if (!hasFlagsAndBirth(*this) || !hasFlagsAndBirth(expected))
        return false;
    if (!flagsAcceptable(*flags, *expected.flags, toleratingBookkeepingFlagRemoval))
        return false;
    // The change time is left out: a rename moves it.
    if (!sameContentFields(*this, expected))
        return false;
    auto observedDigest = contentProof ? contentProof->digestBytes() : nullptr;
    auto expectedDigest = expected.contentProof ? expected.contentProof->digestBytes() : nullptr;
    return observedDigest && expectedDigest && *observedDigest == *expectedDigest;
}

bool Version::matchesIgnoringMetadataDrift(const Version& expected) const
{
    return metadataVersion && expected.metadataVersion && matchesRenamedVersion(expected, false, false);
}

Version::ContentFingerprint::ContentFingerprint(const Version& version)
    : identity(version.identity)
    , mode(version.mode)
    , owner(version.owner)
    , group(version.group)
    , linkCount(version.linkCount)
    , size(version.size)
    , modificationSeconds(version.modificationSeconds)
    , modificationNanoseconds(version.modificationNanoseconds)
    , birthSeconds(version.birthSeconds)
    , birthNanoseconds(version.birthNanoseconds)
{
}

nlohmann::json Version::ContentFingerprint::encode(const ContentFingerprint& fingerprint, const CodingPath& path)
{
    nlohmann::json json;
    KeyedWriter writer(json, path);
    writer.encode("identity", fingerprint.identity, DurableTemporaryIdentity::encode);
    writer.writeUInt64("mode", fingerprint.mode);
    writer.writeUInt64("owner", fingerprint.owner);
    writer.writeUInt64("group", fingerprint.group);
    writer.writeUInt64("linkCount", fingerprint.linkCount);
    writer.writeInt64("size", fingerprint.size);
    writer.writeInt64("modificationSeconds", fingerprint.modificationSeconds);
    writer.writeInt64("modificationNanoseconds", fingerprint.modificationNanoseconds);
    writer.writeInt64IfPresent("birthSeconds", fingerprint.birthSeconds);
    writer.writeInt64IfPresent("birthNanoseconds", fingerprint.birthNanoseconds);
    return json;
}

Version Version::decode(const nlohmann::json& json, const CodingPath& path)
{
    KeyedReader reader(json, path);
    Version version;
    version.identity = reader.decode("identity", DurableTemporaryIdentity::decode);
    version.mode = reader.decode("mode", readUInt32);
    version.flags = reader.decodeIfPresent("flags", readUInt32);
    version.owner = reader.decode("owner", readUInt32);
    version.group = reader.decode("group", readUInt32);
    version.linkCount = reader.decode("linkCount", readUInt64);
    version.size = reader.readInt64("size");
    version.birthSeconds = reader.readInt64IfPresent("birthSeconds");
    version.birthNanoseconds = reader.readInt64IfPresent("birthNanoseconds");
    version.modificationSeconds = reader.readInt64("modificationSeconds");
    version.modificationNanoseconds = reader.readInt64("modificationNanoseconds");
    version.changeSeconds = reader.readInt64("changeSeconds");
    version.changeNanoseconds = reader.readInt64("changeNanoseconds");
    version.metadataVersion = reader.decodeIfPresent("metadataVersion", DurableFileMetadataVersion::decode);
    version.contentProof = reader.decodeIfPresent("contentProof", DurableFileContentProof::decode);
    return version;
}

nlohmann::json Version::encode(const Version& version, const CodingPath& path)
{
    nlohmann::json json;
    KeyedWriter writer(json, path);
    writer.encode("identity", version.identity, DurableTemporaryIdentity::encode);
    writer.writeUInt64("mode", version.mode);
    if (version.flags)
        writer.writeUInt64("flags", *version.flags);
    writer.writeUInt64("owner", version.owner);
    writer.writeUInt64("group", version.group);
    writer.writeUInt64("linkCount", version.linkCount);
    writer.writeInt64("size", version.size);
    writer.writeInt64IfPresent("birthSeconds", version.birthSeconds);
    writer.writeInt64IfPresent("birthNanoseconds", version.birthNanoseconds);
    writer.writeInt64("modificationSeconds", version.modificationSeconds);
    writer.writeInt64("modificationNanoseconds", version.modificationNanoseconds);
    writer.writeInt64("changeSeconds", version.changeSeconds);
    writer.writeInt64("changeNanoseconds", version.changeNanoseconds);
    writer.encodeIfPresent("metadataVersion", version.metadataVersion, DurableFileMetadataVersion::encode);
    writer.encodeIfPresent("contentProof", version.contentProof, DurableFileContentProof::encode);
    return json;
}

}
