#include "platform/fs/AtomicRenameCapabilityProbe.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/ProcessStartTime.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CrashingFileSystem.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>

namespace atomicRenameCapabilityProbeTests {

using namespace kestrovane;

namespace {

FileDescriptor openFolder(const std::filesystem::path& path)
{
    return FileSystem::real().openAt(AT_FDCWD, path.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool isEmptyFolder(const std::filesystem::path& path)
{
    return std::filesystem::is_empty(path);
}

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Volume {
    const char* name;
    std::filesystem::path base;
};

std::vector<Volume> localVolumes()
{
    return { { "build disk", test::privateFixtureBase() }, { "tmpfs", "/dev/shm" } };
}

}

TEST(AtomicRenameCapabilityProbe, FindsBothModesOnLocalFileSystemsAndLeavesNothingBehind)
{
    for (const auto& volume : localVolumes()) {
        SCOPED_TRACE(volume.name);
        test::TemporaryDirectory folder(volume.base);
        std::filesystem::create_directory(folder / "scratch");
        auto parent = openFolder(folder.path());
        auto scratch = openFolder(folder / "scratch");

        AtomicRenameCapabilityProbe probe;
        EXPECT_FALSE(probe.hasAnswer(parent.get()));
        EXPECT_EQ(probe.capabilities(parent.get(), scratch.get(), FileSystem::real()), AtomicRenameCapabilities::all());
        EXPECT_TRUE(probe.hasAnswer(parent.get()));
        EXPECT_TRUE(isEmptyFolder(folder / "scratch"));
    }
}

TEST(AtomicRenameCapabilityProbe, ARenameModeTheMountRefusesIsLeftOut)
{
    struct Case {
        const char* name;
        FileCall call;
        int errorNumber;
        AtomicRenameCapabilities expected;
    };
    const std::vector<Case> cases {
        { "no-replace: EINVAL (NFS, CIFS, FUSE)", FileCall::renameNoReplace, EINVAL, { AtomicRenameCapabilities::swap } },
        { "no-replace: EOPNOTSUPP", FileCall::renameNoReplace, EOPNOTSUPP, { AtomicRenameCapabilities::swap } },
        { "no-replace: ENOSYS", FileCall::renameNoReplace, ENOSYS, { AtomicRenameCapabilities::swap } },
        { "exchange: EINVAL", FileCall::renameExchange, EINVAL, { AtomicRenameCapabilities::exclusive } },
        { "exchange: EOPNOTSUPP", FileCall::renameExchange, EOPNOTSUPP, { AtomicRenameCapabilities::exclusive } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder(test::privateFixtureBase());
        auto parent = openFolder(folder.path());
        test::FaultInjectingFileSystem fileSystem;
        fileSystem.fail(testCase.call, testCase.errorNumber, -1);

        AtomicRenameCapabilityProbe probe;
        EXPECT_EQ(probe.capabilities(parent.get(), parent.get(), fileSystem), testCase.expected);
        EXPECT_TRUE(isEmptyFolder(folder.path()));
    }
}

TEST(AtomicRenameCapabilityProbe, AnswersEachMountOnceAndRemembersNothingWhenTheProbeCannotRun)
{
    test::TemporaryDirectory folder(test::privateFixtureBase());
    auto parent = openFolder(folder.path());
    test::FaultInjectingFileSystem fileSystem;
    AtomicRenameCapabilityProbe probe;

    fileSystem.fail(FileCall::makeDirectory, EACCES, 1);
    EXPECT_EQ(probe.capabilities(parent.get(), parent.get(), fileSystem), AtomicRenameCapabilities::none());
    EXPECT_FALSE(probe.hasAnswer(parent.get()));

    fileSystem.fail(FileCall::renameExchange, EIO, 1);
    EXPECT_EQ(probe.capabilities(parent.get(), parent.get(), fileSystem), AtomicRenameCapabilities::none());
    EXPECT_FALSE(probe.hasAnswer(parent.get()));
    EXPECT_TRUE(isEmptyFolder(folder.path()));

    EXPECT_EQ(probe.capabilities(parent.get(), parent.get(), fileSystem), AtomicRenameCapabilities::all());
    int renamesAfterProbe = fileSystem.calls(FileCall::renameNoReplace) + fileSystem.calls(FileCall::renameExchange);
    std::filesystem::create_directory(folder / "elsewhere");
    auto elsewhere = openFolder(folder / "elsewhere");
    EXPECT_EQ(probe.capabilities(elsewhere.get(), elsewhere.get(), fileSystem), AtomicRenameCapabilities::all());
    EXPECT_EQ(fileSystem.calls(FileCall::renameNoReplace) + fileSystem.calls(FileCall::renameExchange), renamesAfterProbe);
}

TEST(AtomicRenameCapabilityProbe, AScratchFolderOnAnotherMountAnswersNothing)
{
    test::TemporaryDirectory onDisk(test::privateFixtureBase());
    test::TemporaryDirectory inMemory(std::filesystem::path("/dev/shm"));
    auto volume = openFolder(onDisk.path());
    auto scratch = openFolder(inMemory.path());
    test::FaultInjectingFileSystem fileSystem;

    AtomicRenameCapabilityProbe probe;
    EXPECT_EQ(probe.capabilities(volume.get(), scratch.get(), fileSystem), AtomicRenameCapabilities::none());
    EXPECT_EQ(fileSystem.calls(FileCall::makeDirectory), 0);
    EXPECT_FALSE(probe.hasAnswer(volume.get()));
}

TEST(AtomicRenameCapabilityProbe, ScratchFoldersAProbeLeftWhenItsProcessEndedAreRecognizedAndRemovedLater)
{
    test::TemporaryDirectory folder(test::privateFixtureBase());
    auto scratch = openFolder(folder.path());

    auto end = test::runInChild([&] {
        test::CrashingFileSystem crashing(FileCall::renameNoReplace);
        AtomicRenameCapabilityProbe().capabilities(scratch.get(), scratch.get(), crashing);
    });

    ASSERT_TRUE(end.killed);
    auto left = namesIn(folder.path());
    ASSERT_EQ(left.size(), 2u);
    for (const auto& name : left) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(AtomicRenameCapabilityProbe::isScratchName(name));
    }
    auto leftovers = AtomicRenameCapabilityProbe::leftoverScratchFolders();
    EXPECT_TRUE(leftovers.removeFrom(scratch.get(), processStartTime(), FileSystem::real()).empty());
    EXPECT_EQ(namesIn(folder.path()), left) << "this process started before the probe made them";
    EXPECT_TRUE(leftovers.removeFrom(scratch.get(), test::nextLaunchTime(), FileSystem::real()).empty());
    EXPECT_TRUE(isEmptyFolder(folder.path()));
}

TEST(AtomicRenameCapabilityProbe, OnlyTheProbesOwnNameFormIsAScratchName)
{
    const std::string uuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    struct Case {
        std::string name;
        bool scratch;
    };
    for (const auto& testCase : std::vector<Case> {
             { ".kestrovane-rename-probe-" + uuid + "-a", true },
             { ".kestrovane-rename-probe-" + uuid + "-c", true },
             { ".kestrovane-rename-probe-" + uuid + "-d", false },
             { ".kestrovane-rename-probe-" + uuid, false },
             { ".kestrovane-rename-probe-not-a-uuid-a", false },
             { "kestrovane-rename-probe-" + uuid + "-a", false },
             { ".kestrovane-rename-probe-" + uuid + "-a.mov", false },
         }) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(AtomicRenameCapabilityProbe::isScratchName(testCase.name), testCase.scratch);
    }
}

}
