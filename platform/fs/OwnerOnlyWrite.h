#pragma once

#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace kestrovane {

// The one rule that decides whether an entry is writable by anyone but its owner.
//
// The other-write bit always counts. The group-write bit does not count when the entry's group is the
// user's private group: a non-root user's primary group that has the user's number and name and lists
// no member but the user. Ubuntu and Fedora give their users umask 002, so what those users create is
// group-writable by a group only they are in; the bare bit test would refuse all of it. Root never
// gets the exception.
class OwnerOnlyWrite {
public:
    // What the account databases say about a user and a group.
    struct Accounts {
        std::string userName;
        gid_t primaryGroup = 0;
        std::string groupName;
        std::vector<std::string> groupMembers;

        bool operator==(const Accounts&) const = default;
    };
    // The user's entry (getpwuid_r) and the group's (getgrgid_r); nothing when either lookup fails.
    using Lookup = std::function<std::optional<Accounts>(uid_t, gid_t)>;
    static std::optional<Accounts> systemLookup(uid_t, gid_t);

    // For the calling process's real user at the time of each question (getuid).
    OwnerOnlyWrite();
    // For a given user, with the account lookup a test describes.
    OwnerOnlyWrite(uid_t user, Lookup);

    uid_t user() const;

    // Whether nobody but the owner can write an entry of that mode and group. The lookup is made only
    // for an entry that is group-writable and not other-writable; a failed lookup counts as writable.
    bool holds(mode_t mode, gid_t group) const;
    bool holds(const struct stat& status) const { return holds(status.st_mode, status.st_gid); }

    // Whether the group is the user's private group.
    bool isPrivateGroup(gid_t) const;

    // Whether a folder above the one that holds our files leaves what lies below it alone: one that
    // holds by the rule above, or one that root owns with the sticky bit (as /tmp), where nobody may
    // rename or remove an entry of another's. Never the test for the folder that holds our files.
    bool holdsAbove(mode_t mode, uid_t owner, gid_t group) const;
    bool holdsAbove(const struct stat& status) const { return holdsAbove(status.st_mode, status.st_uid, status.st_gid); }
    // Root owns it and its sticky bit is set.
    static bool isStickyRootFolder(mode_t mode, uid_t owner) { return owner == 0 && (mode & S_ISVTX) != 0; }

private:
    std::optional<uid_t> m_user;
    Lookup m_lookup;
};

}
