#include "app/storage/durable/DurableFileMetadataCapture.h"

#include "app/storage/durable/DurableFileReadbackError.h"
#include "platform/crypto/Sha256.h"
#include "platform/fs/FileSnapshot.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/text/UnicodeScalars.h"

#include <algorithm>

namespace kestrovane::DurableFileMetadataCapture {

namespace {

[[noreturn]] void failWithInputOutputError(const char* step)
{
    throw PosixError(EIO, step);
}

StoredBytes bytesOf(const Sha256Digest& digest)
{
    return StoredBytes(digest.begin(), digest.end());
}

std::vector<std::string> filtered(std::vector<std::string> names, const DurableFileMetadataVersion::NameExclusion& excluding)
{
    if (excluding)
        std::erase_if(names, [&](const std::string& name) { return excluding(name); });
    return names;
}

}

std::vector<std::string> attributeNames(int fd, FileSystem& fileSystem)
{
    auto size = fileSystem.extendedAttributeListSize(fd);
    if (size > captureBudget)
        failWithInputOutputError("list attributes");
    if (size == 0)
        return {};
    std::string buffer(size, '\0');
    auto length = fileSystem.listExtendedAttributes(fd, buffer);
    if (length != size || buffer.back() != '\0')
        failWithInputOutputError("list attributes");

    std::vector<std::string> names;
    std::string_view list(buffer.data(), buffer.size() - 1);
    for (std::size_t start = 0; start <= list.size();) {
        auto end = std::min(list.find('\0', start), list.size());
        auto name = list.substr(start, end - start);
        if (name.empty() || names.size() >= mostAttributeNames || name.size() > longestAttributeName
            || !UnicodeScalars::isValidUtf8(name))
            failWithInputOutputError("read attribute names");
        names.emplace_back(name);
        start = end + 1;
    }
    // std::string compares as unsigned bytes, and a proper prefix sorts first.
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end())
        failWithInputOutputError("read attribute names");
    return names;
}

XattrVersion xattrVersion(int fd, const std::vector<std::string>& names, FileSystem& fileSystem)
{
    Sha256 digest;
    digest.update(attributeDigestTag);
    std::uint64_t accounted = 0;
    for (const auto& name : names)
        accounted += name.size() + 1;
    if (accounted > captureBudget)
        failWithInputOutputError("measure attributes");
    updateUInt64BigEndian(digest, names.size());

    std::string value;
    for (const auto& name : names) {
        auto length = fileSystem.extendedAttributeSize(fd, name);
        if (length > captureBudget - accounted)
            failWithInputOutputError("measure attributes");
        accounted += length;
        updateUInt64BigEndian(digest, name.size());
        digest.update(name);
        updateUInt64BigEndian(digest, length);
        // An empty value is neither read nor fed.
        if (length > 0) {
            value.assign(length, '\0');
            if (fileSystem.readExtendedAttribute(fd, name, value) != length)
                failWithInputOutputError("read attribute");
            digest.update(value);
        }
        if (fileSystem.extendedAttributeSize(fd, name) != length)
            failWithInputOutputError("read attribute");
    }
    return { names.size(), bytesOf(digest.finish()), accounted };
}

ACLVersion aclVersion(int fd, FileSystem& fileSystem)
{
    std::optional<FileSystem::AccessList> list;
    if (fileSystem.hasExtendedAcl(fd))
        list = fileSystem.accessList(fd, captureBudget);
    if (!list)
        return { false, 0, bytesOf(Sha256::hash(aclAbsentTag)), 0 };

    Sha256 digest;
    digest.update(aclPresentTag);
    updateUInt64BigEndian(digest, list->entryCount);
    updateUInt64BigEndian(digest, list->externalForm.size());
    digest.update(list->externalForm);
    return { true, list->entryCount, bytesOf(digest.finish()), list->externalForm.size() };
}

DurableFileMetadataVersion capture(int fd, const DurableFileMetadataVersion::NameExclusion& excluding, FileSystem& fileSystem,
    const FileStatus& before)
{
    auto namesBefore = filtered(attributeNames(fd, fileSystem), excluding);
    auto attributes = xattrVersion(fd, namesBefore, fileSystem);
    auto acl = aclVersion(fd, fileSystem);
    if (attributes.accountedBytes > captureBudget || acl.capturedBytes > captureBudget - attributes.accountedBytes)
        failWithInputOutputError("measure metadata");
    auto namesAfter = filtered(attributeNames(fd, fileSystem), excluding);
    auto after = fileSystem.status(fd);

    // The change time is compared too: an attribute or ACL change that moved it fails the attempt
    // even when the name list stayed the same.
    if (namesBefore == namesAfter && before == after)
        return { 1, attributes.count, attributes.digest, acl.isPresent, acl.entryCount, acl.digest };
    // Only metadata moved when every field a write would move stayed put.
    if (FileSnapshot::from(before).sameExceptChangeTimeAndFlags(FileSnapshot::from(after)))
        throw DurableFileReadbackError(DurableFileReadbackError::Phase::metadataRead);
    failWithInputOutputError("read metadata of a file that changed");
}

}
