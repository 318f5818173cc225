#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/ProcessStartTime.h"
#include "platform/log/Log.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CrashingFileSystem.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace durableOutputFileTemporariesTests {

using namespace kestrovane;
namespace Output = DurableOutputFile;

namespace {

struct TemporaryFixture {
    test::TemporaryDirectory folder;
    UserDefaults defaults { folder / "defaults.json" };

    std::filesystem::path temporaryFor(const std::string& destination)
    {
        return Output::temporaryReplacementURL(folder / destination, FileSystem::real(), defaults, nullptr);
    }

    std::vector<std::string> pending() const
    {
        std::vector<std::string> paths;
        if (auto array = defaults.arrayValue(Output::pendingTemporaryPathsKey)) {
            for (const auto& value : *array)
                paths.push_back(*value.as<std::string>());
        }
        return paths;
    }
};

// The file's inode and modification time; zeros while it is missing.
std::pair<ino_t, std::int64_t> stampOf(const std::filesystem::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return {};
    return { status.st_ino, status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec };
}

// One change of a registry, whether it writes the file, and the list a launch after a crash right
// after it reads from the file.
struct RegistryStep {
    std::string name;
    std::function<void(UserDefaults&)> change;
    bool writes;
    std::vector<std::string> stored;
};

void expectRegistrySteps(const std::vector<RegistryStep>& steps)
{
    TemporaryFixture fixture;
    auto file = fixture.defaults.file();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Every write replaces the file by a new one.
        auto before = stampOf(file);
        step.change(fixture.defaults);
        EXPECT_EQ(stampOf(file) != before, step.writes);
        UserDefaults afterACrash(file);
        EXPECT_EQ(Output::pendingTemporaryPaths(afterACrash), step.stored);
    }
}

std::vector<std::string> messagesOf(const std::vector<LogRecord>& records, const std::string& message)
{
    std::vector<std::string> found;
    for (const auto& record : records) {
        if (record.message == message)
            found.push_back(record.message);
    }
    return found;
}

}

TEST(DurableOutputFileTemporaries, TemporariesAreHiddenBesideTheirDestinationAndRegistered)
{
    TemporaryFixture fixture;
    struct Case {
        const char* destination;
        const char* ending;
    };
    for (const auto& testCase : std::vector<Case> { { "notes", ".tmp" }, { "photo.jpeg", ".tmp.jpeg" } }) {
        SCOPED_TRACE(testCase.destination);
        auto temporary = fixture.temporaryFor(testCase.destination);
        auto name = temporary.filename().string();
        EXPECT_TRUE(name.starts_with(".kestrovane-durable-"));
        EXPECT_TRUE(name.ends_with(testCase.ending));
        EXPECT_EQ(temporary.parent_path().parent_path(), fixture.folder.path());
        EXPECT_TRUE(temporary.parent_path().filename().string().starts_with(".kestrovane-replacement-"));
        EXPECT_EQ(test::readFile(temporary.parent_path() / Output::replacementMarkerName), Output::replacementMarkerData);
        EXPECT_EQ(Output::replacementMarkerData.size(), 48u);
        EXPECT_FALSE(std::filesystem::exists(temporary));
        test::writeFile(temporary, "");
        EXPECT_TRUE(Output::isOwnedMarkedReplacementTemporaryItem(temporary, FileSystem::real()));
    }
    EXPECT_EQ(fixture.pending().size(), 2u);
}

TEST(DurableOutputFileTemporaries, AMissingDestinationFolderAnchorsToItsNearestAncestor)
{
    TemporaryFixture fixture;
    auto temporary = fixture.temporaryFor("not/yet/made/movie.mp4");
    EXPECT_EQ(temporary.parent_path().parent_path(), fixture.folder.path());
    struct stat folder {};
    struct stat replacement {};
    ASSERT_EQ(::stat(fixture.folder.path().c_str(), &folder), 0);
    ASSERT_EQ(::stat(temporary.parent_path().c_str(), &replacement), 0);
    EXPECT_EQ(folder.st_dev, replacement.st_dev);
    EXPECT_EQ(replacement.st_mode & 0777, 0700u);
}

TEST(DurableOutputFileTemporaries, OwnershipNeedsTheExactMarkerAndNameForm)
{
    TemporaryFixture fixture;
    auto temporary = fixture.temporaryFor("clip.mp4");
    auto folder = temporary.parent_path();
    const std::string uuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    struct Case {
        std::string name;
        bool owned;
    };
    for (const auto& testCase : std::vector<Case> {
             { ".kestrovane-durable-" + uuid + ".tmp", true },
             { ".kestrovane-durable-" + uuid + ".tmp.mp4", true },
             { ".kestrovane-durable-" + uuid + ".tmp.", false },
             { ".kestrovane-durable-not-a-uuid.tmp", false },
             { ".kestrovane-other-" + uuid + ".tmp", false },
         }) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Output::isOwnedMarkedReplacementTemporaryItem(folder / testCase.name, FileSystem::real()), testCase.owned);
    }

    auto changedMarker = std::string(Output::replacementMarkerData);
    changedMarker[3] ^= 1;
    test::writeFile(folder / Output::replacementMarkerName, changedMarker);
    EXPECT_FALSE(Output::isOwnedMarkedReplacementTemporaryItem(folder / (".kestrovane-durable-" + uuid + ".tmp"), FileSystem::real()));
    Output::removeOwnedReplacementDirectoryIfEmpty(temporary, FileSystem::real());
    EXPECT_TRUE(std::filesystem::exists(folder));
}

TEST(DurableOutputFileTemporaries, TheRegistryKeepsEachPathOnce)
{
    TemporaryFixture fixture;
    Output::registerPendingTemporaryPaths({ "/a", "/b", "/a" }, fixture.defaults);
    Output::registerPendingTemporaryPaths({ "/b" }, fixture.defaults);
    EXPECT_EQ(fixture.pending(), (std::vector<std::string> { "/a", "/b" }));
    Output::unregisterPendingTemporaryFile("/a", fixture.defaults);
    Output::unregisterPendingTemporaryFile("/b", fixture.defaults);
    EXPECT_FALSE(fixture.defaults.value(Output::pendingTemporaryPathsKey));
}

// Each write of the registry is durable (two flushes), so one that would store the list it holds is
// left out: a save's second withdrawal of its temporary, while another writer's path is pending, writes
// nothing. What a launch after a crash at each step reads from the file is the list as it stands.
TEST(DurableOutputFileTemporaries, TheRegistryIsWrittenOnlyWhenItsListChanges)
{
    const std::vector<RegistryStep> steps {
        { "a first path", [](UserDefaults& d) { Output::registerPendingTemporaryPaths({ "/export" }, d); }, true, { "/export" } },
        { "a second path", [](UserDefaults& d) { Output::registerPendingTemporaryPaths({ "/save" }, d); }, true, { "/export", "/save" } },
        { "a path registered again", [](UserDefaults& d) { Output::registerPendingTemporaryPaths({ "/save", "/export" }, d); }, false,
            { "/export", "/save" } },
        { "a path withdrawn", [](UserDefaults& d) { Output::unregisterPendingTemporaryFile("/save", d); }, true, { "/export" } },
        { "the same path withdrawn again", [](UserDefaults& d) { Output::unregisterPendingTemporaryFile("/save", d); }, false, { "/export" } },
        { "the last path withdrawn", [](UserDefaults& d) { Output::unregisterPendingTemporaryFile("/export", d); }, true, {} },
        { "nothing left to withdraw", [](UserDefaults& d) { Output::unregisterPendingTemporaryFile("/export", d); }, false, {} },
    };
    expectRegistrySteps(steps);
}

// A path handed over to the journal stays in the stored list until the registry's next write for
// another path drops it; withdrawing it meanwhile writes nothing, and registering it again keeps it.
TEST(DurableOutputFileTemporaries, AHandedOverPathGoesWithTheRegistrysNextWrite)
{
    const std::vector<RegistryStep> steps {
        { "a save's temporary", [](UserDefaults& d) { Output::registerPendingTemporaryPaths({ "/save" }, d); }, true, { "/save" } },
        { "handed over", [](UserDefaults& d) { Output::handOverPendingTemporaryToJournal("/save", d); }, false, { "/save" } },
        { "withdrawn", [](UserDefaults& d) { Output::unregisterPendingTemporaryFile("/save", d); }, false, { "/save" } },
        { "another path", [](UserDefaults& d) { Output::registerPendingTemporaryPaths({ "/export" }, d); }, true, { "/export" } },
        { "a second save's", [](UserDefaults& d) { Output::registerPendingTemporaryPaths({ "/next" }, d); }, true, { "/export", "/next" } },
        { "handed over too", [](UserDefaults& d) { Output::handOverPendingTemporaryToJournal("/next", d); }, false, { "/export", "/next" } },
        { "its build resumed", [](UserDefaults& d) { Output::registerPendingTemporaryPaths({ "/next" }, d); }, false, { "/export", "/next" } },
        { "the export withdrawn", [](UserDefaults& d) { Output::unregisterPendingTemporaryFile("/export", d); }, true, { "/next" } },
        { "a path never registered", [](UserDefaults& d) { Output::handOverPendingTemporaryToJournal("/elsewhere", d); }, false, { "/next" } },
        { "the resumed one withdrawn", [](UserDefaults& d) { Output::unregisterPendingTemporaryFile("/next", d); }, true, {} },
    };
    expectRegistrySteps(steps);
}

TEST(DurableOutputFileTemporaries, RemovalKeepsWhatIsProtectedOrForeign)
{
    TemporaryFixture fixture;
    auto temporary = fixture.temporaryFor("movie.mp4");
    test::writeFile(temporary, "partial");

    Output::protectTemporaryFileAfterFailedReplacement(temporary, fixture.defaults);
    Output::registerPendingTemporaryPaths({ temporary.string() }, fixture.defaults);
    EXPECT_FALSE(Output::removeTemporaryFile(temporary, FileSystem::real(), fixture.defaults, std::nullopt));
    EXPECT_TRUE(std::filesystem::exists(temporary));
    Output::resumeAutomaticTemporaryCleanup(temporary, fixture.defaults);

    auto identity = DurableTemporaryIdentity::capture(temporary);
    auto other = *identity;
    other.inode += 1;
    EXPECT_FALSE(Output::removeTemporaryFile(temporary, FileSystem::real(), fixture.defaults, other));
    EXPECT_TRUE(std::filesystem::exists(temporary));

    EXPECT_TRUE(Output::removeTemporaryFile(temporary, FileSystem::real(), fixture.defaults, identity));
    EXPECT_FALSE(std::filesystem::exists(temporary.parent_path()));
    EXPECT_TRUE(fixture.pending().empty());

    auto gone = fixture.temporaryFor("gone.mp4");
    EXPECT_TRUE(Output::removeTemporaryFile(gone, FileSystem::real(), fixture.defaults, std::nullopt));
    EXPECT_TRUE(fixture.pending().empty());
}

TEST(DurableOutputFileTemporaries, AReplacementFolderWithAnythingElseStays)
{
    TemporaryFixture fixture;
    auto temporary = fixture.temporaryFor("movie.mp4");
    test::writeFile(temporary.parent_path() / "someone-elses", "keep");
    EXPECT_TRUE(Output::removeTemporaryFile(temporary, FileSystem::real(), fixture.defaults, std::nullopt));
    EXPECT_EQ(test::readFile(temporary.parent_path() / "someone-elses"), "keep");
    EXPECT_EQ(test::readFile(temporary.parent_path() / Output::replacementMarkerName), Output::replacementMarkerData);
}

TEST(DurableOutputFileTemporaries, WithoutTheLeaseTheRecoveryStoreIsNeverChanged)
{
    test::RecoveryStorageFixture storage;
    test::TemporaryDirectory config;
    Paths::ScopedOverrides overrides({ .home = storage.folder / "home", .dataHome = storage.dataHome, .configHome = config.path(),
        .temporaryDirectory = storage.folder / "tmp" });
    auto& recoveryDefaults = *RecordingStorageNamespace::currentRecoveryUserDefaults();
    auto before = recoveryDefaults.value(Output::pendingTemporaryPathsKey);
    std::vector<LogRecord> records;
    ScopedLogCapture capture([&](const LogRecord& record) { records.push_back(record); });

    test::TemporaryDirectory folder;
    auto temporary = Output::temporaryReplacementURL(folder / "shot.png", FileSystem::real(), recoveryDefaults, nullptr);
    test::writeFile(temporary, "pixels");
    EXPECT_EQ(recoveryDefaults.value(Output::pendingTemporaryPathsKey), before);
    const std::string rejection = "Rejected durable recovery mutation without the shared process lease";
    EXPECT_EQ(messagesOf(records, rejection).size(), 1u);

    EXPECT_FALSE(Output::removeTemporaryFile(temporary, FileSystem::real(), recoveryDefaults, std::nullopt));
    EXPECT_TRUE(std::filesystem::exists(temporary));
    EXPECT_EQ(messagesOf(records, rejection).size(), 2u);

    Output::protectTemporaryFileAfterFailedReplacement(temporary, recoveryDefaults);
    EXPECT_EQ(messagesOf(records, rejection).size(), 3u);
    {
        std::lock_guard guard(Output::registryLock());
        EXPECT_TRUE(Output::replacementFailureProtectedPaths().contains(DurableTemporaryJournal::standardizedPath(temporary)));
    }
    EXPECT_EQ(recoveryDefaults.value(Output::pendingTemporaryPathsKey), before);
}

TEST(DurableOutputFileTemporaries, LegacyPathsMoveIntoTheJournalOrStay)
{
    test::JournalFixture fixture;
    UserDefaults defaults(fixture.folder / "defaults.json");
    Output::registerPendingTemporaryPaths({ "/legacy/a", "/legacy/b" }, defaults);
    auto journal = fixture.journal();
    EXPECT_TRUE(Output::migrateLegacyTemporaryPaths({ "/legacy/a", "/legacy/b" }, *journal, defaults).empty());
    EXPECT_FALSE(defaults.value(Output::pendingTemporaryPathsKey));
    EXPECT_EQ(journal->recordsSnapshot().size(), 2u);

    Output::registerPendingTemporaryPaths({ "/legacy/c" }, defaults);
    SharedRecoveryProcessLease idle(fixture.storageRoot(), "other.lock");
    DurableTemporaryJournal refused(fixture.journalFile(), DurableTemporaryJournal::StoragePurpose::projectRecovery, &idle);
    std::vector<LogRecord> records;
    ScopedLogCapture capture([&](const LogRecord& record) { records.push_back(record); });
    EXPECT_EQ(Output::migrateLegacyTemporaryPaths({ "/legacy/c" }, refused, defaults), std::vector<std::string> { "/legacy/c" });
    EXPECT_EQ(messagesOf(records, "Could not migrate legacy durable temp paths; leaving legacy registry untouched").size(), 1u);
    EXPECT_EQ(defaults.arrayValue(Output::pendingTemporaryPathsKey)->size(), 1u);
}

namespace {

std::vector<std::string> replacementFoldersIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(Output::replacementDirectoryPrefix))
            names.push_back(entry.path().filename().string());
    }
    return names;
}

}

TEST(DurableOutputFileTemporaries, AFailedRegistrationOrMarkerMakesNoFolderAndRegistersNothing)
{
    test::TemporaryDirectory folder;
    auto outputs = folder / "outputs";
    std::filesystem::create_directory(outputs);

    // A plain file where the store's folder should be makes every write of the store fail.
    UserDefaults blocked(folder / "blocker" / "defaults.json");
    test::writeFile(folder / "blocker", "in the way");
    EXPECT_THROW(Output::temporaryReplacementURL(outputs / "movie.mp4", FileSystem::real(), blocked, nullptr), PosixError);
    EXPECT_TRUE(replacementFoldersIn(outputs).empty());
    EXPECT_TRUE(Output::pendingTemporaryPaths(blocked).empty()) << "nothing may be written later for a temporary never made";

    UserDefaults defaults(folder / "defaults.json");
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::open, EIO, 1, Output::replacementMarkerName);
    EXPECT_THROW(Output::temporaryReplacementURL(outputs / "movie.mp4", fileSystem, defaults, nullptr), PosixError);
    EXPECT_TRUE(replacementFoldersIn(outputs).empty());
    EXPECT_TRUE(Output::pendingTemporaryPaths(defaults).empty());
}

TEST(DurableOutputFileTemporaries, AFolderIsOursOnlyWithItsMarkerOwnerAndMode)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& folder)> change;
        bool removed;
    };
    std::vector<Case> cases {
        { "as made", [](const std::filesystem::path&) {}, true },
        { "opened to others", [](const std::filesystem::path& folder) { ::chmod(folder.c_str(), 0755); }, false },
        { "marker missing", [](const std::filesystem::path& folder) { std::filesystem::remove(folder / Output::replacementMarkerName); }, false },
        { "marker replaced by a link",
            [](const std::filesystem::path& folder) {
                auto marker = folder / Output::replacementMarkerName;
                test::writeFile(folder.parent_path() / "elsewhere", Output::replacementMarkerData);
                std::filesystem::remove(marker);
                std::filesystem::create_symlink(folder.parent_path() / "elsewhere", marker);
            },
            false },
    };
    if (::geteuid() == 0) {
        cases.push_back({ "given to another user", [](const std::filesystem::path& folder) { ::lchown(folder.c_str(), ::geteuid() + 1, -1); },
            false });
    }
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryFixture fixture;
        auto temporary = fixture.temporaryFor("movie.mp4");
        testCase.change(temporary.parent_path());
        test::writeFile(temporary, "");
        EXPECT_EQ(Output::isOwnedMarkedReplacementTemporaryItem(temporary, FileSystem::real()), testCase.removed);
        std::filesystem::remove(temporary);

        EXPECT_EQ(Output::removeOwnedReplacementDirectoryIfEmpty(temporary, FileSystem::real()), testCase.removed);
        EXPECT_EQ(std::filesystem::exists(temporary.parent_path()), !testCase.removed);
    }
}

// A process killed while it makes the folder leaves it without its marker, or with an empty one; only
// the launch, whose record names the folder's temporary, removes it, and only as the save left it.
TEST(DurableOutputFileTemporaries, AFolderWhoseMakingACrashCutShortGoesAtTheNextLaunchAndNothingElseDoes)
{
    using Path = std::filesystem::path;
    struct Case {
        const char* name;
        FileCall crashBefore;
        std::string nameContains;
        // Changes what the crash left; answers the path the launch is given.
        std::function<Path(const Path& temporary)> change;
        bool removedAtLaunch;
    };
    auto asLeft = [](const Path& temporary) { return temporary; };
    auto withMarker = [](std::string_view bytes) {
        return [bytes](const Path& temporary) {
            test::writeFile(temporary.parent_path() / Output::replacementMarkerName, bytes);
            return temporary;
        };
    };
    const std::string marker = Output::replacementMarkerName;
    std::vector<Case> cases {
        { "killed before its mode is set", FileCall::changeMode, "", asLeft, true },
        { "killed before its marker is made", FileCall::open, marker, asLeft, true },
        { "killed before its marker is written", FileCall::write, "", asLeft, true },
        { "its marker cut short", FileCall::write, "", withMarker(Output::replacementMarkerData.substr(0, 20)), true },
        { "a marker of other text", FileCall::write, "", withMarker("a note of someone else"), false },
        { "opened to the group", FileCall::open, marker,
            [](const Path& temporary) {
                ::chmod(temporary.parent_path().c_str(), 0750);
                return temporary;
            },
            false },
        { "holding a file of someone else", FileCall::open, marker,
            [](const Path& temporary) {
                test::writeFile(temporary.parent_path() / "notes.txt", "keep");
                return temporary;
            },
            false },
        { "its name not as the save writes it", FileCall::open, marker,
            [](const Path& temporary) {
                auto folder = temporary.parent_path();
                auto name = folder.filename().string();
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                std::filesystem::rename(folder, folder.parent_path() / name);
                return folder.parent_path() / name / temporary.filename();
            },
            false },
        { "named for a temporary not of ours", FileCall::open, marker,
            [](const Path& temporary) { return temporary.parent_path() / "movie.mp4"; }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryFixture fixture;
        auto outputs = fixture.folder / "outputs";
        std::filesystem::create_directory(outputs);
        auto end = test::runInChild([&] {
            test::CrashingFileSystem crashing(testCase.crashBefore, testCase.nameContains);
            Output::temporaryReplacementURL(outputs / "movie.mp4", crashing, fixture.defaults, nullptr);
        });
        ASSERT_TRUE(end.killed);
        UserDefaults stored(fixture.folder / "defaults.json");
        auto pending = Output::pendingTemporaryPaths(stored);
        ASSERT_EQ(pending.size(), 1u);
        auto temporary = testCase.change(pending.front());
        auto folder = temporary.parent_path();

        EXPECT_FALSE(Output::removeOwnedReplacementDirectoryIfEmpty(temporary, FileSystem::real()));
        ASSERT_TRUE(std::filesystem::exists(folder));
        auto remaining = Output::removeSettledReplacementDirectory(temporary, test::nextLaunchTime(), FileSystem::real());

        EXPECT_EQ(!remaining, testCase.removedAtLaunch);
        EXPECT_EQ(std::filesystem::exists(folder), !testCase.removedAtLaunch);
        if (remaining && !remaining->empty()) {
            EXPECT_EQ(*remaining, std::vector<Path> { folder / "notes.txt" });
            EXPECT_EQ(test::readFile(folder / "notes.txt"), "keep");
        }
    }
}

TEST(DurableOutputFileTemporaries, ASettledFolderGoesWithTheScratchFoldersOfAnInterruptedProbeButKeepsAnythingElse)
{
    const std::string probe = ".kestrovane-rename-probe-6F9619FF-8B86-D011-B42D-00C04FC964FF";
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        FileTime leftoversBefore;
        std::vector<std::string> remaining;
    };
    std::vector<Case> cases {
        { "only the marker", {}, {}, test::nextLaunchTime(), {} },
        { "an old interrupted probe", {}, { probe + "-a", probe + "-b" }, test::nextLaunchTime(), {} },
        { "a probe of this process", {}, { probe + "-a" }, processStartTime(), { probe + "-a" } },
        { "a file of someone else", { "notes.txt" }, { probe + "-c" }, test::nextLaunchTime(), { "notes.txt" } },
        { "a folder of another name", {}, { "photos" }, test::nextLaunchTime(), { "photos" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryFixture fixture;
        auto temporary = fixture.temporaryFor("movie.mp4");
        auto folder = temporary.parent_path();
        for (const auto& name : testCase.files)
            test::writeFile(folder / name, "keep");
        for (const auto& name : testCase.folders)
            std::filesystem::create_directory(folder / name);

        auto remaining = Output::removeSettledReplacementDirectory(temporary, testCase.leftoversBefore, FileSystem::real());

        if (testCase.remaining.empty()) {
            EXPECT_FALSE(remaining);
            EXPECT_FALSE(std::filesystem::exists(folder));
            continue;
        }
        ASSERT_TRUE(remaining);
        std::vector<std::string> names;
        for (const auto& path : *remaining)
            names.push_back(path.filename().string());
        EXPECT_EQ(names, testCase.remaining);
        EXPECT_EQ(test::readFile(folder / Output::replacementMarkerName), Output::replacementMarkerData);
    }

    TemporaryFixture fixture;
    EXPECT_FALSE(Output::removeSettledReplacementDirectory(fixture.folder / "plain" / "movie.mp4", test::nextLaunchTime(), FileSystem::real()));
    EXPECT_FALSE(Output::removeSettledReplacementDirectory(fixture.folder / ".kestrovane-replacement-gone" / "movie.mp4", test::nextLaunchTime(),
        FileSystem::real()));
}

}
