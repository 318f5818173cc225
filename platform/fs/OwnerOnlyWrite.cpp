#include "platform/fs/OwnerOnlyWrite.h"

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace kestrovane {

namespace {

// Runs a reentrant account lookup with a buffer that grows while the entry does not fit it; true when
// the entry was found.
template<typename Entry, typename Call>
bool lookUp(Entry& entry, Call call)
{
    std::vector<char> buffer(4096);
    for (;;) {
        Entry* found = nullptr;
        const int error = call(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (std::size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found != nullptr;
    }
}

}

std::optional<OwnerOnlyWrite::Accounts> OwnerOnlyWrite::systemLookup(uid_t user, gid_t group)
{
    passwd userEntry {};
    struct group groupEntry {};
    Accounts accounts;
    // The entries' strings live in the lookup's buffer: they are copied while it is there.
    if (!lookUp(userEntry, [&](passwd* entry, char* buffer, std::size_t size, passwd** found) {
            const int error = ::getpwuid_r(user, entry, buffer, size, found);
            if (error == 0 && *found) {
                accounts.userName = entry->pw_name ? entry->pw_name : "";
                accounts.primaryGroup = entry->pw_gid;
            }
            return error;
        }))
        return std::nullopt;
    if (!lookUp(groupEntry, [&](struct group* entry, char* buffer, std::size_t size, struct group** found) {
            const int error = ::getgrgid_r(group, entry, buffer, size, found);
            if (error == 0 && *found) {
                accounts.groupName = entry->gr_name ? entry->gr_name : "";
                for (char** member = entry->gr_mem; member && *member; ++member)
                    accounts.groupMembers.emplace_back(*member);
            }
            return error;
        }))
        return std::nullopt;
    return accounts;
}

OwnerOnlyWrite::OwnerOnlyWrite()
    : m_lookup(systemLookup)
{
}

OwnerOnlyWrite::OwnerOnlyWrite(uid_t user, Lookup lookup)
    : m_user(user)
    , m_lookup(std::move(lookup))
{
}

uid_t OwnerOnlyWrite::user() const
{
    return m_user ? *m_user : ::getuid();
}

bool OwnerOnlyWrite::holds(mode_t mode, gid_t group) const
{
    if ((mode & S_IWOTH) != 0)
        return false;
    return (mode & S_IWGRP) == 0 || isPrivateGroup(group);
}

bool OwnerOnlyWrite::holdsAbove(mode_t mode, uid_t owner, gid_t group) const
{
    return isStickyRootFolder(mode, owner) || holds(mode, group);
}

bool OwnerOnlyWrite::isPrivateGroup(gid_t group) const
{
    const uid_t owner = user();
    // The number decides first, so the account databases are asked only about a group that could be
    // the user's own.
    if (owner == 0 || group != static_cast<gid_t>(owner) || !m_lookup)
        return false;
    auto accounts = m_lookup(owner, group);
    if (!accounts || accounts->userName.empty() || accounts->primaryGroup != group || accounts->groupName != accounts->userName)
        return false;
    const auto& members = accounts->groupMembers;
    return std::all_of(members.begin(), members.end(), [&](const std::string& member) { return member == accounts->userName; });
}

}
