#include "app/storage/recordings/TerminationRecordingFileIO.h"

#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/CallHookFileSystem.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileSystem.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TmpfsVolumeRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace terminationRecordingFileIOTests {

using namespace kestrovane;
namespace fs = std::filesystem;
using Kind = TerminationRecordingSaveWarning::Kind;

namespace {

constexpr const char* baseName = "Demo take_2025-03-07_14-05-09";

struct SaveFixture : test::JournalFixture {
    fs::path recordings = fs::canonical(folder.path()) / "recordings";
    fs::path videos = fs::canonical(folder.path()) / "videos";
    UserDefaults defaults { folder / "recovery-defaults.json" };

    SaveFixture() { fs::create_directories(recordings); }

    fs::path kept() const { return videos / "Kestrovane"; }
    fs::path recording(const std::string& name, std::string_view bytes = "frames") const
    {
        test::writeFile(recordings / name, bytes);
        return recordings / name;
    }
    TerminationRecordingSaveResult save(const fs::path& source, FileSystem& fileSystem = FileSystem::real())
    {
        return TerminationRecordingFileIO::save({ source, baseName }, videos, fileSystem, &lease, defaults);
    }
};

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<Kind> kindsOf(const TerminationRecordingSaveResult& result)
{
    std::vector<Kind> kinds;
    for (const auto& warning : result.warnings)
        kinds.push_back(warning.kind);
    return kinds;
}

}

TEST(TerminationRecordingFileIO, MovesTheRecordingToTheFirstFreeNameInTheKestrovaneFolder)
{
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> existing;
        const char* saved;
    };
    const std::vector<Case> cases {
        { "missing folders are created", "take.mp4", {}, "Demo take_2025-03-07_14-05-09.mp4" },
        { "a source without an extension is a movie", "take", {}, "Demo take_2025-03-07_14-05-09.mov" },
        { "a name ending in a dot has no extension", "take.", {}, "Demo take_2025-03-07_14-05-09.mov" },
        { "a save in the same second", "take.mov", { "Demo take_2025-03-07_14-05-09.mov" },
            "Demo take_2025-03-07_14-05-09 2.mov" },
        { "numbers go on past the taken ones", "take.mov",
            { "Demo take_2025-03-07_14-05-09.mov", "Demo take_2025-03-07_14-05-09 2.mov" },
            "Demo take_2025-03-07_14-05-09 3.mov" },
        { "unusual characters in the source name", "take $(rm -rf x); \"'\n.mkv", {}, "Demo take_2025-03-07_14-05-09.mkv" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SaveFixture fixture;
        fs::create_directories(fixture.kept());
        for (const auto& name : testCase.existing)
            test::writeFile(fixture.kept() / name, "older " + name);
        if (testCase.existing.empty())
            fs::remove_all(fixture.videos);
        auto source = fixture.recording(testCase.source, "the recording");

        auto result = fixture.save(source);

        EXPECT_EQ(result.savedURL, fixture.kept() / testCase.saved);
        EXPECT_TRUE(result.warnings.empty());
        EXPECT_EQ(test::readFile(result.savedURL), "the recording");
        EXPECT_FALSE(fs::exists(fs::symlink_status(source)));
        for (const auto& name : testCase.existing)
            EXPECT_EQ(test::readFile(fixture.kept() / name), "older " + name);
        EXPECT_EQ(namesIn(fixture.kept()).size(), testCase.existing.size() + 1);
    }
}

TEST(TerminationRecordingFileIO, AFileThatAppearsAtTheNameBeforeTheMoveKeepsItsBytesAndTheRecordingIsCopiedBesideIt)
{
    SaveFixture fixture;
    auto source = fixture.recording("take.mov", "the recording");
    auto first = fixture.kept() / "Demo take_2025-03-07_14-05-09.mov";
    test::CallHookFileSystem fileSystem;
    fileSystem.onceWhere(FileCall::renameNoReplace, [](std::string_view) { return true; },
        [&] { test::writeFile(first, "someone else's file"); });

    auto result = fixture.save(source, fileSystem);

    EXPECT_EQ(test::readFile(first), "someone else's file");
    EXPECT_EQ(result.savedURL, fixture.kept() / "Demo take_2025-03-07_14-05-09 2.mov");
    EXPECT_EQ(test::readFile(result.savedURL), "the recording");
    ASSERT_EQ(kindsOf(result), std::vector<Kind> { Kind::sameVolumeMoveFailed });
    EXPECT_FALSE(result.warnings[0].description.empty());
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(namesIn(fixture.kept()).size(), 2u);
    EXPECT_FALSE(fixture.defaults.value(DurableOutputFile::pendingTemporaryPathsKey));
}

TEST(TerminationRecordingFileIO, ARefusedMoveFallsBackToTheCopyAndAFailedCleanupKeepsBoth)
{
    struct Case {
        const char* name;
        int moveError;
        bool sourceRemovalFails;
        std::vector<Kind> warnings;
    };
    const std::vector<Case> cases {
        { "no exclusive rename here", EINVAL, false, { Kind::sameVolumeMoveFailed } },
        { "a bind mount of the same device", EXDEV, false, { Kind::sameVolumeMoveFailed } },
        { "the source cannot be removed", EXDEV, true, { Kind::sameVolumeMoveFailed, Kind::sourceCleanupDeferred } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SaveFixture fixture;
        auto source = fixture.recording("take-source.mov", "the recording");
        test::FaultInjectingFileSystem fileSystem;
        fileSystem.fail(FileCall::renameNoReplace, testCase.moveError, 1);
        if (testCase.sourceRemovalFails)
            fileSystem.fail(FileCall::unlink, EACCES, -1, "take-source");

        auto result = fixture.save(source, fileSystem);

        EXPECT_EQ(kindsOf(result), testCase.warnings);
        EXPECT_EQ(result.savedURL, fixture.kept() / "Demo take_2025-03-07_14-05-09.mov");
        EXPECT_EQ(test::readFile(result.savedURL), "the recording");
        EXPECT_EQ(fs::exists(source), testCase.sourceRemovalFails);
        EXPECT_EQ(namesIn(fixture.kept()), std::vector<std::string> { "Demo take_2025-03-07_14-05-09.mov" });
    }
}

TEST(TerminationRecordingFileIO, AFailedCopyThrowsLeavesTheSourceAndRemovesTheTemporary)
{
    SaveFixture fixture;
    auto source = fixture.recording("take.mov", "the recording");
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::renameNoReplace, EXDEV, 1);
    fileSystem.fail(FileCall::write, ENOSPC, -1);

    EXPECT_ANY_THROW(fixture.save(source, fileSystem));

    EXPECT_EQ(test::readFile(source), "the recording");
    EXPECT_TRUE(namesIn(fixture.kept()).empty());
    EXPECT_FALSE(fixture.defaults.value(DurableOutputFile::pendingTemporaryPathsKey));
}

TEST(TerminationRecordingFileIO, ALeaseThatIsNotReadyStopsTheSaveBeforeAnythingIsTouched)
{
    test::RecoveryStorageFixture storage;
    SharedRecoveryProcessLease notStarted { storage.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    auto recordings = fs::canonical(storage.folder.path());
    test::writeFile(recordings / "take.mov", "the recording");
    UserDefaults defaults { storage.folder / "recovery-defaults.json" };

    EXPECT_THROW(TerminationRecordingFileIO::save({ recordings / "take.mov", baseName }, recordings / "videos", FileSystem::real(), &notStarted,
                     defaults),
        SharedRecoveryProcessLease::LeaseError);

    EXPECT_EQ(test::readFile(recordings / "take.mov"), "the recording");
    EXPECT_FALSE(fs::exists(recordings / "videos"));
}

TEST(TerminationRecordingFileIO, WithoutAFolderGivenTheUsersVideosFolderIsUsed)
{
    SaveFixture fixture;
    fixture.folder.write("config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    Paths::ScopedOverrides overrides({ .home = fixture.folder / "home", .dataHome = fixture.dataHome, .configHome = fixture.folder / "config",
        .temporaryDirectory = fixture.folder / "tmp", .cacheHome = fixture.folder / "cache" });
    auto source = fixture.recording("take.mov");

    auto result = TerminationRecordingFileIO::save({ source, baseName }, std::nullopt, FileSystem::real(), &fixture.lease, fixture.defaults);

    EXPECT_EQ(result.savedURL, fixture.folder / "home" / "Filme" / "Kestrovane" / "Demo take_2025-03-07_14-05-09.mov");
    EXPECT_EQ(test::readFile(result.savedURL), "frames");
}

TEST(TerminationRecordingFileIO, ARecordingOnAnotherVolumeIsCopiedDurablyAndItsSourceRemoved)
{
    SaveFixture fixture;
    auto run = test::TmpfsVolumeRun::run(1 << 20, [&](const fs::path& volume, test::VolumeObservations& seen) {
        test::writeFile(volume / "take.mov", std::string(200 * 1024, 'f'));
        auto result = fixture.save(volume / "take.mov");
        seen["saved"] = result.savedURL.string();
        seen["size"] = std::to_string(fs::file_size(result.savedURL));
        seen["warnings"] = std::to_string(result.warnings.size());
        seen["source left"] = fs::exists(volume / "take.mov") ? "yes" : "no";
        seen["entries"] = std::to_string(namesIn(fixture.kept()).size());
        seen["pending temporaries"] = fixture.defaults.value(DurableOutputFile::pendingTemporaryPathsKey) ? "yes" : "no";
    });
    if (run.problem)
        GTEST_SKIP() << "no second volume: " << *run.problem;
    auto& seen = run.observations;
    EXPECT_FALSE(seen.contains("uncaught")) << seen["uncaught"];
    EXPECT_EQ(seen["saved"], (fixture.kept() / "Demo take_2025-03-07_14-05-09.mov").string());
    EXPECT_EQ(seen["size"], std::to_string(200 * 1024));
    EXPECT_EQ(seen["warnings"], "0");
    EXPECT_EQ(seen["source left"], "no");
    EXPECT_EQ(seen["entries"], "1");
    EXPECT_EQ(seen["pending temporaries"], "no");
}

}
