#include "platform/fs/FileSystem.h"

#include "platform/fs/PosixError.h"

#include <acl/libacl.h>
#include <array>
#include <optional>
#include <string_view>
#include <sys/acl.h>
#include <sys/xattr.h>

namespace kestrovane {

namespace {

bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

class AclHandle {
public:
    explicit AclHandle(acl_t acl)
        : m_acl(acl)
    {
    }
    ~AclHandle()
    {
        if (m_acl)
            acl_free(m_acl);
    }
    AclHandle(const AclHandle&) = delete;
    AclHandle& operator=(const AclHandle&) = delete;
    acl_t get() const { return m_acl; }

private:
    acl_t m_acl;
};

constexpr const char* accessAclAttribute = "system.posix_acl_access";
constexpr const char* defaultAclAttribute = "system.posix_acl_default";
constexpr const char* nfs4AclAttribute = "system.nfs4_acl";

// The kernel's form of a stored POSIX ACL: a little-endian version word (2), then one eight-byte
// entry per line: tag and permissions (16 bits each) and the user or group id (32 bits).
constexpr std::size_t aclXattrHeaderBytes = 4;
constexpr std::size_t aclXattrEntryBytes = 8;
constexpr std::uint32_t aclXattrVersion = 2;
constexpr std::size_t defaultAclLimit = 65536;

std::uint32_t littleEndian(std::string_view bytes, std::size_t offset, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < width; ++index)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + index])) << (8 * index);
    return value;
}

// Whether a stored ACL names a user or a group; a value that is not in the kernel's form throws.
bool storedAclHasNamedEntry(std::string_view value)
{
    if (value.size() < aclXattrHeaderBytes || (value.size() - aclXattrHeaderBytes) % aclXattrEntryBytes != 0
        || littleEndian(value, 0, 4) != aclXattrVersion)
        throw PosixError(EIO, "read default access list");
    for (std::size_t offset = aclXattrHeaderBytes; offset < value.size(); offset += aclXattrEntryBytes) {
        const auto tag = littleEndian(value, offset, 2);
        if (tag == ACL_USER || tag == ACL_GROUP)
            return true;
    }
    return false;
}

// One small listing of a descriptor's attribute names.
struct AttributeNames {
    std::array<char, 512> buffer;
    ssize_t length = -1;
};

// The access lists the kernel keeps for a file, as the listing of its attribute names tells them: it
// names a POSIX list only while the file keeps one beyond its mode bits. Reading each usually absent
// list instead costs a failing call per list and file. None when the names were too many for the
// listing; a listing that failed otherwise throws.
struct ListedAccessLists {
    bool access = false;
    bool inherited = false;
    bool nfs4 = false;
};

std::optional<ListedAccessLists> listedAccessLists(const AttributeNames& names, int error)
{
    if (names.length < 0) {
        if (unsupported(error))
            return ListedAccessLists {};
        if (error == ERANGE)
            return std::nullopt;
        throw PosixError(error, "read access list");
    }
    ListedAccessLists listed;
    std::string_view rest(names.buffer.data(), static_cast<std::size_t>(names.length));
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        const auto name = rest.substr(0, end);
        listed.access = listed.access || name == accessAclAttribute;
        listed.inherited = listed.inherited || name == defaultAclAttribute;
        listed.nfs4 = listed.nfs4 || name == nfs4AclAttribute;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return listed;
}

}

std::size_t FileSystem::extendedAttributeListSize(int fd)
{
    ssize_t size = invoke(FileCall::listAttributes, {}, [&] { return ::flistxattr(fd, nullptr, 0); });
    if (size < 0) {
        int error = errno;
        if (unsupported(error))
            return 0;
        throw PosixError(error, "list attributes");
    }
    return static_cast<std::size_t>(size);
}

std::size_t FileSystem::listExtendedAttributes(int fd, std::span<char> buffer)
{
    ssize_t length = invoke(FileCall::listAttributes, {}, [&] { return ::flistxattr(fd, buffer.data(), buffer.size()); });
    if (length < 0) {
        int error = errno;
        throw PosixError(error, "list attributes");
    }
    return static_cast<std::size_t>(length);
}

std::size_t FileSystem::extendedAttributeSize(int fd, const std::string& name)
{
    ssize_t size = invoke(FileCall::attributeSize, name, [&] { return ::fgetxattr(fd, name.c_str(), nullptr, 0); });
    if (size < 0) {
        int error = errno;
        throw PosixError(error, "read attribute", name);
    }
    return static_cast<std::size_t>(size);
}

std::size_t FileSystem::readExtendedAttribute(int fd, const std::string& name, std::span<char> buffer)
{
    ssize_t length = invoke(FileCall::readAttribute, name, [&] { return ::fgetxattr(fd, name.c_str(), buffer.data(), buffer.size()); });
    if (length < 0) {
        int error = errno;
        throw PosixError(error, "read attribute", name);
    }
    return static_cast<std::size_t>(length);
}

std::vector<std::string> FileSystem::extendedAttributeNames(int fd)
{
    for (;;) {
        std::string buffer(extendedAttributeListSize(fd), '\0');
        std::size_t length = 0;
        try {
            length = buffer.empty() ? 0 : listExtendedAttributes(fd, buffer);
        } catch (const PosixError& error) {
            if (error.errorNumber() == ERANGE)
                continue; // an attribute was added between the two calls
            throw;
        }
        std::vector<std::string> names;
        std::string_view list(buffer.data(), length);
        while (!list.empty()) {
            auto end = list.find('\0');
            auto name = list.substr(0, end);
            if (!name.empty())
                names.emplace_back(name);
            if (end == std::string_view::npos)
                break;
            list.remove_prefix(end + 1);
        }
        return names;
    }
}

std::string FileSystem::extendedAttribute(int fd, const std::string& name)
{
    for (;;) {
        std::string value(extendedAttributeSize(fd, name), '\0');
        if (value.empty())
            return value;
        try {
            value.resize(readExtendedAttribute(fd, name, value));
            return value;
        } catch (const PosixError& error) {
            if (error.errorNumber() != ERANGE)
                throw; // ERANGE: the value grew between the two calls
        }
    }
}

void FileSystem::removeExtendedAttribute(int fd, const std::string& name)
{
    if (invoke(FileCall::removeAttribute, name, [&] { return ::fremovexattr(fd, name.c_str()); }) != 0) {
        int error = errno;
        throw PosixError(error, "remove attribute", name);
    }
}

void FileSystem::removeAccessAcl(int fd)
{
    try {
        removeExtendedAttribute(fd, accessAclAttribute);
    } catch (const PosixError& error) {
        if (error.errorNumber() != ENODATA && !unsupported(error.errorNumber()))
            throw;
    }
}

void FileSystem::removeInheritedAcls(int fd)
{
    removeAccessAcl(fd);
    setDefaultAccessList(fd, std::nullopt);
}

void FileSystem::setExtendedAttribute(int fd, const std::string& name, std::string_view value)
{
    if (invoke(FileCall::writeAttribute, name, [&] { return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0); }) != 0) {
        int error = errno;
        throw PosixError(error, "write attribute", name);
    }
}

void FileSystem::setAccessList(int fd, std::string_view externalForm)
{
    // acl_copy_int reads the form in place; the copy keeps it aligned and writable for libacl.
    std::string form(externalForm);
    AclHandle acl(::acl_copy_int(form.data()));
    if (!acl.get() || ::acl_valid(acl.get()) != 0)
        throw PosixError(EINVAL, "read access list");
    if (invoke(FileCall::accessControl, {}, [&] { return ::acl_set_fd(fd, acl.get()); }) != 0) {
        int error = errno;
        throw PosixError(error, "set access list");
    }
}

std::optional<std::string> FileSystem::defaultAccessList(int fd, std::size_t maximumBytes)
{
    // Most folders and every file keep no default list: that usual answer is told without raising
    // and unwinding an error for each file checked.
    const ssize_t size = invoke(FileCall::attributeSize, defaultAclAttribute, [&] { return ::fgetxattr(fd, defaultAclAttribute, nullptr, 0); });
    if (size < 0) {
        const int error = errno;
        if (error == ENODATA || unsupported(error))
            return std::nullopt;
        throw PosixError(error, "read attribute", defaultAclAttribute);
    }
    try {
        if (static_cast<std::size_t>(size) > maximumBytes)
            throw PosixError(EIO, "measure default access list");
        return extendedAttribute(fd, defaultAclAttribute);
    } catch (const PosixError& error) {
        if (error.errorNumber() == ENODATA || unsupported(error.errorNumber()))
            return std::nullopt;
        throw;
    }
}

void FileSystem::setDefaultAccessList(int fd, const std::optional<std::string>& value)
{
    if (value) {
        setExtendedAttribute(fd, defaultAclAttribute, *value);
        return;
    }
    try {
        removeExtendedAttribute(fd, defaultAclAttribute);
    } catch (const PosixError& error) {
        if (error.errorNumber() != ENODATA && !unsupported(error.errorNumber()))
            throw;
    }
}

bool FileSystem::hasExtendedAcl(int fd)
{
    AttributeNames names;
    names.length = invoke(FileCall::accessControl, {}, [&] { return ::flistxattr(fd, names.buffer.data(), names.buffer.size()); });
    if (const auto listed = listedAccessLists(names, errno))
        return listed->access || listed->inherited || listed->nfs4;
    errno = 0;
    int extended = invoke(FileCall::accessControl, {}, [&] { return ::acl_extended_fd(fd); });
    if (extended == 1)
        return true;
    if (extended < 0 && !unsupported(errno)) {
        int error = errno;
        throw PosixError(error, "read access list");
    }
    // A default ACL on a folder is handed to everything created inside it; an NFSv4 ACL is an access
    // list libacl does not read. Both count as an extended list.
    for (const char* attribute : { defaultAclAttribute, nfs4AclAttribute }) {
        if (invoke(FileCall::accessControl, attribute, [&] { return ::fgetxattr(fd, attribute, nullptr, 0); }) >= 0)
            return true;
        int error = errno;
        if (error != ENODATA && !unsupported(error))
            throw PosixError(error, "read access list", attribute);
    }
    return false;
}

bool FileSystem::hasUnsafeAllowAcl(int fd)
{
    // Without a stored access list the mode bits are the whole list, and they name nobody.
    AttributeNames names;
    names.length = invoke(FileCall::accessControl, {}, [&] { return ::flistxattr(fd, names.buffer.data(), names.buffer.size()); });
    if (const auto listed = listedAccessLists(names, errno); listed && !listed->access)
        return false;
    errno = 0;
    acl_t acl = invoke(FileCall::accessControl, {}, [&] { return ::acl_get_fd(fd); });
    if (!acl) {
        int error = errno;
        if (unsupported(error) || error == ENOENT)
            return false;
        throw PosixError(error, "read access list");
    }
    AclHandle owner(acl);
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY;; which = ACL_NEXT_ENTRY) {
        int result = ::acl_get_entry(acl, which, &entry);
        if (result == 0)
            return false;
        if (result < 0) {
            int error = errno;
            throw PosixError(error, "read access list entry");
        }
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) != 0) {
            int error = errno;
            throw PosixError(error, "read access list entry");
        }
        if (tag == ACL_USER || tag == ACL_GROUP)
            return true;
    }
}

bool FileSystem::hasUnsafeAccessLists(int fd)
{
    if (hasUnsafeAllowAcl(fd))
        return true;
    if (auto inherited = defaultAccessList(fd, defaultAclLimit); inherited && storedAclHasNamedEntry(*inherited))
        return true;
    if (invoke(FileCall::accessControl, nfs4AclAttribute, [&] { return ::fgetxattr(fd, nfs4AclAttribute, nullptr, 0); }) >= 0)
        return true;
    const int error = errno;
    if (error != ENODATA && !unsupported(error))
        throw PosixError(error, "read access list", nfs4AclAttribute);
    return false;
}

std::optional<FileSystem::AccessList> FileSystem::accessList(int fd, std::size_t maximumBytes)
{
    errno = 0;
    acl_t acl = invoke(FileCall::accessControl, {}, [&] { return ::acl_get_fd(fd); });
    if (!acl) {
        int error = errno;
        if (unsupported(error) || error == ENOENT)
            return std::nullopt;
        throw PosixError(error, "read access list");
    }
    AclHandle owner(acl);
    if (::acl_valid(acl) != 0)
        throw PosixError(EIO, "check access list");
    ssize_t size = ::acl_size(acl);
    if (size < 0) {
        int error = errno;
        throw PosixError(error, "measure access list");
    }
    if (static_cast<std::size_t>(size) > maximumBytes)
        throw PosixError(EIO, "measure access list");
    AccessList result;
    result.externalForm.assign(static_cast<std::size_t>(size), '\0');
    // libacl answers 0 for a complete copy (other systems answer the size); anything else is short.
    ssize_t copied = ::acl_copy_ext(result.externalForm.data(), acl, size);
    if (copied != 0 && copied != size) {
        int error = copied < 0 ? errno : EIO;
        throw PosixError(error, "copy access list");
    }
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY;; which = ACL_NEXT_ENTRY) {
        int found = ::acl_get_entry(acl, which, &entry);
        if (found == 0)
            return result;
        if (found < 0) {
            int error = errno;
            throw PosixError(error, "read access list entry");
        }
        ++result.entryCount;
    }
}

}
