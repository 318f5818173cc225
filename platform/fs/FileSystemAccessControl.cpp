#include "platform/fs/FileSystem.h"

#include "platform/fs/PosixError.h"

#include <acl/libacl.h>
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

constexpr const char* defaultAclAttribute = "system.posix_acl_default";
constexpr const char* nfs4AclAttribute = "system.nfs4_acl";

}

std::vector<std::string> FileSystem::extendedAttributeNames(int fd)
{
    for (;;) {
        ssize_t size = invoke(FileCall::listAttributes, {}, [&] { return ::flistxattr(fd, nullptr, 0); });
        if (size < 0) {
            int error = errno;
            if (unsupported(error))
                return {};
            throw PosixError(error, "list attributes");
        }
        std::string buffer(static_cast<std::size_t>(size), '\0');
        ssize_t length = size == 0 ? 0 : invoke(FileCall::listAttributes, {}, [&] { return ::flistxattr(fd, buffer.data(), buffer.size()); });
        if (length < 0) {
            int error = errno;
            if (error == ERANGE)
                continue; // an attribute was added between the two calls
            if (unsupported(error))
                return {};
            throw PosixError(error, "list attributes");
        }
        std::vector<std::string> names;
        std::string_view list(buffer.data(), static_cast<std::size_t>(length));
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
        ssize_t size = invoke(FileCall::readAttribute, name, [&] { return ::fgetxattr(fd, name.c_str(), nullptr, 0); });
        if (size < 0) {
            int error = errno;
            throw PosixError(error, "read attribute", name);
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        if (size == 0)
            return value;
        ssize_t length = invoke(FileCall::readAttribute, name, [&] { return ::fgetxattr(fd, name.c_str(), value.data(), value.size()); });
        if (length < 0) {
            int error = errno;
            if (error == ERANGE)
                continue; // the value grew between the two calls
            throw PosixError(error, "read attribute", name);
        }
        value.resize(static_cast<std::size_t>(length));
        return value;
    }
}

bool FileSystem::hasExtendedAcl(int fd)
{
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

}
