#include "platform/fs/OwnerOnlyWrite.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace ownerOnlyWriteTests {

using namespace kestrovane;

namespace {

using Accounts = OwnerOnlyWrite::Accounts;

const Accounts ann { .userName = "ann", .primaryGroup = 1000, .groupName = "ann", .groupMembers = {} };

}

TEST(OwnerOnlyWrite, GroupWriteCountsExceptForTheUsersPrivateGroup)
{
    struct Case {
        const char* name;
        uid_t user;
        mode_t mode;
        gid_t group;
        std::optional<Accounts> accounts;
        bool holds;
        int lookups;
    };
    auto with = [](auto change) {
        Accounts accounts = ann;
        change(accounts);
        return accounts;
    };
    const std::vector<Case> cases {
        { "no write for group or others", 1000, 0755, 4242, ann, true, 0 },
        { "other write always counts", 1000, 0757, 1000, ann, false, 0 },
        { "other write with group write", 1000, 0777, 1000, ann, false, 0 },
        { "the user's private group", 1000, 0775, 1000, ann, true, 1 },
        { "a private group that lists the user", 1000, 0775, 1000, with([](Accounts& a) { a.groupMembers = { "ann" }; }), true, 1 },
        { "root never has a private group", 0, 0775, 0,
            Accounts { .userName = "root", .primaryGroup = 0, .groupName = "root", .groupMembers = {} }, false, 0 },
        { "a group with another member", 1000, 0775, 1000, with([](Accounts& a) { a.groupMembers = { "ann", "bob" }; }), false, 1 },
        { "a group of another name", 1000, 0775, 1000, with([](Accounts& a) { a.groupName = "staff"; }), false, 1 },
        { "a group of another number", 1000, 0775, 1001, ann, false, 0 },
        { "not the user's primary group", 1000, 0775, 1000, with([](Accounts& a) { a.primaryGroup = 100; }), false, 1 },
        { "a failed lookup", 1000, 0775, 1000, std::nullopt, false, 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        int lookups = 0;
        OwnerOnlyWrite rule(testCase.user, [&](uid_t user, gid_t group) {
            ++lookups;
            EXPECT_EQ(user, testCase.user);
            EXPECT_EQ(group, testCase.group);
            return testCase.accounts;
        });
        EXPECT_EQ(rule.holds(testCase.mode, testCase.group), testCase.holds);
        EXPECT_EQ(lookups, testCase.lookups);
    }
}

TEST(OwnerOnlyWrite, AStickyFolderOfRootIsASafeAncestorAndNothingElseIs)
{
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        gid_t group;
        bool holds;
        bool holdsAbove;
    };
    const std::vector<Case> cases {
        { "/tmp", S_IFDIR | S_ISVTX | 0777, 0, 0, false, true },
        { "a sticky folder of another user", S_IFDIR | S_ISVTX | 0777, 1001, 1001, false, false },
        { "a sticky folder of the user", S_IFDIR | S_ISVTX | 0777, 1000, 1000, false, false },
        { "a folder of root open to all without the sticky bit", S_IFDIR | 0777, 0, 0, false, false },
        { "a private folder", S_IFDIR | 0700, 1000, 1000, true, true },
        { "the user's private group", S_IFDIR | 0770, 1000, 1000, true, true },
        { "a shared group", S_IFDIR | 0770, 1000, 4242, false, false },
    };
    OwnerOnlyWrite rule(1000, [](uid_t, gid_t) { return std::optional(ann); });
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(rule.holds(testCase.mode, testCase.group), testCase.holds);
        EXPECT_EQ(rule.holdsAbove(testCase.mode, testCase.owner, testCase.group), testCase.holdsAbove);
    }
}

TEST(OwnerOnlyWrite, TheSystemLookupReadsTheAccountDatabases)
{
    auto root = OwnerOnlyWrite::systemLookup(0, 0);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->userName, "root");
    EXPECT_EQ(root->primaryGroup, 0u);
    EXPECT_EQ(root->groupName, "root");
    // A number no account has.
    EXPECT_FALSE(OwnerOnlyWrite::systemLookup(4'000'000'000u, 0));
    // The rule of the calling process follows its user.
    EXPECT_EQ(OwnerOnlyWrite().user(), ::getuid());
}

}
