#include "platform/fs/FileSnapshot.h"
#include "platform/fs/FileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace fileSnapshotTests {

using namespace kestrovane;

namespace {

FileStatus regularFile()
{
    FileStatus status;
    status.device = 0x8000'0000'0000'0801ull;
    status.inode = 1234;
    status.generation = 77;
    status.mode = S_IFREG | 0644;
    status.owner = 1000;
    status.group = 100;
    status.linkCount = 1;
    status.size = 4096;
    status.modification = { 1'700'000'000, 5 };
    status.change = { 1'700'000'001, 6 };
    status.birth = { 1'600'000'000, 7 };
    status.flags = FileFlags::noDump;
    return status;
}

FileSnapshot snapshotAt(const std::filesystem::path& path)
{
    return FileSnapshot::from(FileSystem::real().statusAt(AT_FDCWD, path.string()));
}

// The answers of every comparison for one pair, in the order the columns of the table name them.
struct Answers {
    bool equal;
    bool sameInode;
    bool sameInodeAndGeneration;
    bool sameIdentity;
    bool sameInodeSizeAndModification;
    bool sameOwnerLinksPermissionsSizeAndTimes;
    bool sameOwnerLinksPermissionsSizeAndModification;
    bool sameExceptChangeTimeAndFlags;
    bool sameExceptChangeTime;
    bool sameExceptSystemBookkeeping;
    bool sameHeldVersion;
};

Answers answersFor(const FileSnapshot& held, const FileSnapshot& current)
{
    return {
        held == current,
        held.sameInode(current),
        held.sameInodeAndGeneration(current),
        held.sameIdentity(current),
        held.sameInodeSizeAndModification(current),
        held.sameOwnerLinksPermissionsSizeAndTimes(current),
        held.sameOwnerLinksPermissionsSizeAndModification(current),
        held.sameExceptChangeTimeAndFlags(current),
        held.sameExceptChangeTime(current),
        held.sameExceptSystemBookkeeping(current),
        held.sameHeldVersion(current),
    };
}

void expectAnswers(const Answers& actual, const Answers& expected)
{
    EXPECT_EQ(actual.equal, expected.equal) << "==";
    EXPECT_EQ(actual.sameInode, expected.sameInode) << "sameInode";
    EXPECT_EQ(actual.sameInodeAndGeneration, expected.sameInodeAndGeneration) << "sameInodeAndGeneration";
    EXPECT_EQ(actual.sameIdentity, expected.sameIdentity) << "sameIdentity";
    EXPECT_EQ(actual.sameInodeSizeAndModification, expected.sameInodeSizeAndModification) << "sameInodeSizeAndModification";
    EXPECT_EQ(actual.sameOwnerLinksPermissionsSizeAndTimes, expected.sameOwnerLinksPermissionsSizeAndTimes)
        << "sameOwnerLinksPermissionsSizeAndTimes";
    EXPECT_EQ(actual.sameOwnerLinksPermissionsSizeAndModification, expected.sameOwnerLinksPermissionsSizeAndModification)
        << "sameOwnerLinksPermissionsSizeAndModification";
    EXPECT_EQ(actual.sameExceptChangeTimeAndFlags, expected.sameExceptChangeTimeAndFlags) << "sameExceptChangeTimeAndFlags";
    EXPECT_EQ(actual.sameExceptChangeTime, expected.sameExceptChangeTime) << "sameExceptChangeTime";
    EXPECT_EQ(actual.sameExceptSystemBookkeeping, expected.sameExceptSystemBookkeeping) << "sameExceptSystemBookkeeping";
    EXPECT_EQ(actual.sameHeldVersion, expected.sameHeldVersion) << "sameHeldVersion";
}

}

TEST(FileSnapshot, TakesEveryFieldOfTheStatusRecord)
{
    auto status = regularFile();
    auto snapshot = FileSnapshot::from(status);
    EXPECT_EQ(snapshot.device, status.device);
    EXPECT_EQ(snapshot.inode, status.inode);
    EXPECT_EQ(snapshot.generation, status.generation);
    EXPECT_EQ(snapshot.mode, status.mode);
    EXPECT_EQ(snapshot.owner, status.owner);
    EXPECT_EQ(snapshot.group, status.group);
    EXPECT_EQ(snapshot.linkCount, status.linkCount);
    EXPECT_EQ(snapshot.size, status.size);
    EXPECT_EQ(snapshot.modification, status.modification);
    EXPECT_EQ(snapshot.change, status.change);
    EXPECT_EQ(snapshot.birth, status.birth);
    EXPECT_EQ(snapshot.flags, status.flags);
    EXPECT_EQ(snapshot.fileType(), static_cast<std::uint32_t>(S_IFREG));
    EXPECT_EQ(snapshot.permissions(), 0644u);
    EXPECT_TRUE(snapshot.isRegularFile());
    EXPECT_FALSE(snapshot.isDirectory());
}

TEST(FileSnapshot, EachComparisonLetsOnlyItsOwnFieldsMove)
{
    constexpr bool T = true;
    constexpr bool F = false;
    struct Case {
        const char* name;
        std::function<void(FileStatus&)> change;
        Answers answers;
    };
    // Columns: ==, sameInode, sameInodeAndGeneration, sameIdentity, sameInodeSizeAndModification,
    // sameOwnerLinksPermissionsSizeAndTimes, sameOwnerLinksPermissionsSizeAndModification,
    // sameExceptChangeTimeAndFlags, sameExceptChangeTime, sameExceptSystemBookkeeping, sameHeldVersion.
    const std::vector<Case> cases {
        { "same file", [](FileStatus&) {}, { T, T, T, T, T, T, T, T, T, T, T } },
        { "same inode, other device", [](FileStatus& s) { s.device += 1; }, { F, F, F, F, F, F, F, F, F, F, F } },
        { "other inode", [](FileStatus& s) { s.inode += 1; }, { F, F, F, F, F, F, F, F, F, F, F } },
        { "same inode, other generation", [](FileStatus& s) { s.generation += 1; }, { F, T, F, F, T, F, F, F, F, F, F } },
        { "other file type", [](FileStatus& s) { s.mode = S_IFDIR | 0644; }, { F, T, T, F, T, F, F, F, F, F, F } },
        { "changed size", [](FileStatus& s) { s.size += 1; }, { F, T, T, T, F, F, F, F, F, F, F } },
        { "changed modification time", [](FileStatus& s) { s.modification.nanoseconds += 1; }, { F, T, T, T, F, F, F, F, F, F, F } },
        { "changed change time", [](FileStatus& s) { s.change.seconds += 1; }, { F, T, T, T, T, F, T, T, T, T, F } },
        { "changed permissions", [](FileStatus& s) { s.mode = S_IFREG | 0600; }, { F, T, T, T, T, F, F, F, F, F, F } },
        { "set-user-ID bit", [](FileStatus& s) { s.mode |= S_ISUID; }, { F, T, T, T, T, T, T, F, F, F, F } },
        { "changed owner", [](FileStatus& s) { s.owner += 1; }, { F, T, T, T, T, F, F, F, F, F, F } },
        { "changed group", [](FileStatus& s) { s.group += 1; }, { F, T, T, T, T, T, T, F, F, F, F } },
        { "changed birth time", [](FileStatus& s) { s.birth.seconds += 1; }, { F, T, T, T, T, T, T, F, F, F, F } },
        { "hidden flag added", [](FileStatus& s) { s.flags |= FileFlags::hidden; }, { F, T, T, T, T, T, T, T, F, T, F } },
        { "tracked flag added", [](FileStatus& s) { s.flags |= FileFlags::tracked; }, { F, T, T, T, T, T, T, T, F, T, F } },
        { "immutable flag added", [](FileStatus& s) { s.flags |= FileFlags::immutable; }, { F, T, T, T, T, T, T, T, F, F, F } },
        { "second hard link", [](FileStatus& s) {
             s.linkCount = 2;
             s.change.seconds += 1;
         }, { F, T, T, T, T, F, F, F, F, F, F } },
        { "name removed", [](FileStatus& s) {
             s.linkCount = 0;
             s.change.seconds += 1;
         }, { F, T, T, T, T, F, F, F, F, F, T } },
        { "name removed, change time kept", [](FileStatus& s) { s.linkCount = 0; }, { F, T, T, T, T, F, F, F, F, F, T } },
        { "name removed and size changed", [](FileStatus& s) {
             s.linkCount = 0;
             s.size = 0;
         }, { F, T, T, T, F, F, F, F, F, F, F } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto held = regularFile();
        auto current = held;
        testCase.change(current);
        expectAnswers(answersFor(FileSnapshot::from(held), FileSnapshot::from(current)), testCase.answers);
    }
}

TEST(FileSnapshot, AHeldVersionAcceptsTheNamesItsHolderAddedAndNoMore)
{
    struct Case {
        const char* name;
        std::uint64_t namesAdded;
        std::function<void(FileStatus&)> change;
        bool same;
    };
    const std::vector<Case> cases {
        { "no name added, unchanged", 0, [](FileStatus&) {}, true },
        { "one name added by the holder", 1, [](FileStatus& s) {
             s.linkCount = 2;
             s.change.seconds += 1;
         }, true },
        { "one name added by the holder, one removed elsewhere", 1, [](FileStatus& s) { s.change.seconds += 1; }, true },
        { "two names added, one by the holder", 1, [](FileStatus& s) {
             s.linkCount = 3;
             s.change.seconds += 1;
         }, false },
        { "one name added by the holder, then rewritten", 1, [](FileStatus& s) {
             s.linkCount = 2;
             s.modification.seconds += 1;
         }, false },
        { "one name added by the holder, then made readable", 1, [](FileStatus& s) {
             s.linkCount = 2;
             s.mode = S_IFREG | 0666;
         }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto held = regularFile();
        auto current = held;
        testCase.change(current);
        EXPECT_EQ(FileSnapshot::from(held).sameHeldVersion(FileSnapshot::from(current), testCase.namesAdded), testCase.same);
    }
}

TEST(FileSnapshot, ComparisonsOtherThanTheHeldVersionAreSymmetric)
{
    auto held = FileSnapshot::from(regularFile());
    for (auto change : std::vector<std::function<void(FileSnapshot&)>> {
             [](FileSnapshot& s) { s.change.seconds += 1; },
             [](FileSnapshot& s) { s.flags |= FileFlags::hidden; },
             [](FileSnapshot& s) { s.mode |= S_ISGID; },
             [](FileSnapshot& s) { s.generation += 1; },
         }) {
        auto other = held;
        change(other);
        auto forward = answersFor(held, other);
        auto backward = answersFor(other, held);
        backward.sameHeldVersion = forward.sameHeldVersion;
        expectAnswers(backward, forward);
    }
}

TEST(FileSnapshot, RealChangesToAFileShowInTheComparisonsTheyShouldFail)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "12345");
    auto original = snapshotAt(file);
    EXPECT_EQ(snapshotAt(file), original);

    std::filesystem::rename(file, folder / "renamed");
    auto renamed = snapshotAt(folder / "renamed");
    EXPECT_TRUE(renamed.sameIdentity(original));
    EXPECT_TRUE(renamed.sameExceptChangeTimeAndFlags(original));

    ASSERT_EQ(::chmod((folder / "renamed").c_str(), 0600), 0);
    auto restricted = snapshotAt(folder / "renamed");
    EXPECT_TRUE(restricted.sameIdentity(original));
    EXPECT_TRUE(restricted.sameInodeSizeAndModification(original));
    EXPECT_FALSE(restricted.sameOwnerLinksPermissionsSizeAndModification(original));
    EXPECT_FALSE(restricted.sameExceptChangeTime(original));

    test::writeFile(folder / "renamed", "123456");
    auto rewritten = snapshotAt(folder / "renamed");
    EXPECT_TRUE(rewritten.sameIdentity(original));
    EXPECT_FALSE(rewritten.sameInodeSizeAndModification(original));
    EXPECT_FALSE(rewritten.sameExceptChangeTimeAndFlags(original));

    std::filesystem::create_hard_link(folder / "renamed", folder / "second name");
    auto linked = snapshotAt(folder / "renamed");
    EXPECT_FALSE(rewritten.sameHeldVersion(linked));
    std::filesystem::remove(folder / "second name");
    EXPECT_TRUE(linked.sameHeldVersion(snapshotAt(folder / "renamed")));
}

}
