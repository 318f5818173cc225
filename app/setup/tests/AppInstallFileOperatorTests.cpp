#include "app/setup/AppInstallFileOperator.h"

#include "platform/error/CancellationError.h"
#include "platform/fs/PosixError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/setup/tests/FileUrlOfPath.h"
#include "tests/support/InstallTreeFixture.h"
#include "tests/support/LoopImageMount.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TmpfsVolumeRun.h"

namespace appInstallFileOperatorTests {

using namespace kestrovane;
using kestrovane::test::url;

namespace {

namespace fs = std::filesystem;
using Kind = AppInstallFileOperator::Failure::Kind;

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Every file below a folder with its bytes and permission bits, for comparing two trees.
std::map<std::string, std::string> treeContents(const fs::path& tree)
{
    std::map<std::string, std::string> contents;
    for (const auto& item : fs::recursive_directory_iterator(tree)) {
        const auto relative = fs::relative(item.path(), tree).string();
        const auto mode = std::to_string(static_cast<unsigned>(fs::symlink_status(item.path()).permissions()));
        contents[relative] = item.is_regular_file() ? mode + ":" + test::fileContents(item.path()) : mode;
    }
    return contents;
}

// The failure a call throws, or nothing when it throws none of that type.
template<typename Call>
std::optional<AppInstallFileOperator::Failure> failureOf(Call&& call)
{
    try {
        call();
    } catch (const AppInstallFileOperator::Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

// A verified tree in Downloads and an Applications folder beside it, both in a folder only we may
// write, as the user's home folder is.
struct CopyFixture {
    test::TemporaryDirectory base { test::privateFixtureBase() };
    fs::path source = base / "Downloads/Kestrovane.app";
    fs::path applications = base / "Applications";
    fs::path destination = applications / "Kestrovane.app";

    CopyFixture()
    {
        test::makeInstallTree(source);
        fs::create_directories(applications);
        fs::permissions(applications, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }

    AppInstallFileOperator::Verification sameAsSource() const
    {
        return AppInstallFileOperator::sameTreeAs(AppInstallProbe::identity(url(source)), AppInstallFileOperator::signature(url(source)));
    }

    Url copy(const AppInstallFileOperator::Verification& verify, std::stop_token stop = {}) const
    {
        return AppInstallFileOperator::copyExclusively(url(source), url(destination), verify, stop);
    }
};

}

TEST(AppInstallFileOperator, APublishedCopyIsTheSourceFileForFileAndVerifies)
{
    CopyFixture fixture;
    fs::create_directories(fixture.source / "share/kestrovane/empty");
    fs::permissions(fixture.source / "share/kestrovane/images", fs::perms::owner_read | fs::perms::owner_exec);
    test::writeInstallManifest(fixture.source);

    EXPECT_EQ(fixture.copy(fixture.sameAsSource()), url(fixture.destination));

    EXPECT_EQ(treeContents(fixture.destination), treeContents(fixture.source));
    EXPECT_EQ(AppInstallFileOperator::signature(url(fixture.destination)), AppInstallFileOperator::signature(url(fixture.source)));
    EXPECT_EQ(namesIn(fixture.applications), std::set<std::string> { "Kestrovane.app" });
    fs::permissions(fixture.source / "share/kestrovane/images", fs::perms::owner_all);
    fs::permissions(fixture.destination / "share/kestrovane/images", fs::perms::owner_all);
}

TEST(AppInstallFileOperator, UnsafeDestinationsAreRefusedBeforeAnythingIsCreated)
{
    struct Case {
        std::string name;
        std::function<Url(const CopyFixture&)> prepare; // gives the destination
    };
    const std::vector<Case> cases = {
        { "folder others may write", [](const CopyFixture& f) {
             fs::permissions(f.applications, fs::perms::all);
             return url(f.destination);
         } },
        { "folder reached through a link", [](const CopyFixture& f) {
             fs::create_directory_symlink(f.applications, f.base / "Linked");
             return url(f.base / "Linked/Kestrovane.app");
         } },
        { "the source itself", [](const CopyFixture& f) { return url(f.source.parent_path() / "." / "Kestrovane.app"); } },
        { "extension in capitals", [](const CopyFixture& f) { return url(f.applications / "Kestrovane.APP"); } },
        { "no extension", [](const CopyFixture& f) { return url(f.applications / "Kestrovane"); } },
        { "not a local file", [](const CopyFixture&) { return *Url::fromString("https://example.com/Kestrovane.app"); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CopyFixture fixture;
        const auto destination = testCase.prepare(fixture);
        const auto before = treeContents(fixture.base.path());
        bool verified = false;
        auto failure = failureOf([&] {
            AppInstallFileOperator::copyExclusively(url(fixture.source), destination, [&](const Url&) { verified = true; });
        });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, Kind::unsafeDirectory);
        EXPECT_FALSE(verified);
        EXPECT_EQ(treeContents(fixture.base.path()), before);
    }
}

TEST(AppInstallFileOperator, AnItemAtTheFinalNameStaysAsItIsAndTheStagingGoes)
{
    struct Case {
        std::string name;
        bool beforeTheCall; // else it appears while the copy runs
    };
    for (const auto& testCase : std::vector<Case> { { "already there", true }, { "appearing during the copy", false } }) {
        SCOPED_TRACE(testCase.name);
        CopyFixture fixture;
        const auto placeItem = [&] {
            fs::create_directories(fixture.destination);
            test::writeFile(fixture.destination / "notes.txt", "someone else's");
        };
        if (testCase.beforeTheCall)
            placeItem();
        auto failure = failureOf([&] {
            fixture.copy([&](const Url& staged) {
                fixture.sameAsSource()(staged);
                if (!testCase.beforeTheCall)
                    placeItem();
            });
        });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, Kind::publishFailed);
        EXPECT_EQ(failure->errorNumber, EEXIST);
        EXPECT_EQ(treeContents(fixture.destination), (std::map<std::string, std::string> {
            { "notes.txt", std::to_string(static_cast<unsigned>(fs::status(fixture.destination / "notes.txt").permissions())) + ":someone else's" } }));
        EXPECT_EQ(namesIn(fixture.applications), std::set<std::string> { "Kestrovane.app" });
    }
}

TEST(AppInstallFileOperator, AStagedCopyThatIsNotTheSourceIsRefusedAndRemoved)
{
    struct Case {
        std::string name;
        std::function<void(const fs::path& staged)> alter;
    };
    const std::vector<Case> cases = {
        { "a changed byte", [](const fs::path& staged) { test::replaceFileContents(staged / "share/kestrovane/images/logo.svg", "<svg />"); } },
        { "an added file", [](const fs::path& staged) { test::writeFile(staged / "bin/extra", "x"); } },
        { "a symbolic link", [](const fs::path& staged) { fs::create_symlink("kestrovane", staged / "bin/link"); } },
        { "a lost executable bit", [](const fs::path& staged) { fs::permissions(staged / "bin/kestrovane", fs::perms::owner_read); } },
        { "another identifier, with its own valid manifest", [](const fs::path& staged) {
             test::makeInstallTree(staged, "com.example.other");
         } },
        { "another channel, with its own valid manifest", [](const fs::path& staged) {
             test::makeInstallTree(staged, "com.kestrovane.app", "beta");
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CopyFixture fixture;
        auto failure = failureOf([&] {
            fixture.copy([&](const Url& staged) {
                testCase.alter(*staged.localFilePath());
                fixture.sameAsSource()(staged);
            });
        });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, Kind::invalidSignature);
        EXPECT_TRUE(namesIn(fixture.applications).empty());
    }
}

TEST(AppInstallFileOperator, ATreeThatFailsItsCheckHasNoSignature)
{
    CopyFixture fixture;
    EXPECT_FALSE(AppInstallFileOperator::signature(url(fixture.source)).empty());
    test::replaceFileContents(fixture.source / "bin/kestrovane", "#!/bin/sh\nexit 1\n");
    auto failure = failureOf([&] { AppInstallFileOperator::signature(url(fixture.source)); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Kind::invalidSignature);
    failure = failureOf([&] { AppInstallFileOperator::signature(url(fixture.base / "missing.app")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Kind::invalidSignature);
}

TEST(AppInstallFileOperator, ACopyThatFailsMidwayLeavesNoPartialCopy)
{
    struct Case {
        std::string name;
        std::function<void(const fs::path& source)> spoil;
        int errorNumber;
    };
    const std::vector<Case> cases = {
        { "a FIFO", [](const fs::path& source) { ASSERT_EQ(::mkfifo((source / "share/kestrovane/pipe").c_str(), 0600), 0); }, EINVAL },
        { "a symbolic link", [](const fs::path& source) { fs::create_symlink("/etc/passwd", source / "share/kestrovane/passwd"); }, ELOOP },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CopyFixture fixture;
        testCase.spoil(fixture.source);
        bool verified = false;
        try {
            fixture.copy([&](const Url&) { verified = true; });
            ADD_FAILURE() << "the copy succeeded";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.errorNumber(), testCase.errorNumber);
        }
        EXPECT_FALSE(verified);
        EXPECT_TRUE(namesIn(fixture.applications).empty());
    }
}

TEST(AppInstallFileOperator, CancellationIsHonouredBeforeTheCopyAndBeforeTheRename)
{
    struct Case {
        std::string name;
        bool duringVerification; // else before the call
    };
    for (const auto& testCase : std::vector<Case> { { "before the copy", false }, { "before the rename", true } }) {
        SCOPED_TRACE(testCase.name);
        CopyFixture fixture;
        std::stop_source stop;
        if (!testCase.duringVerification)
            stop.request_stop();
        bool verified = false;
        EXPECT_THROW(fixture.copy([&](const Url&) {
            verified = true;
            stop.request_stop();
        }, stop.get_token()),
            CancellationError);
        EXPECT_EQ(verified, testCase.duringVerification);
        EXPECT_TRUE(namesIn(fixture.applications).empty());
    }
}

TEST(AppInstallFileOperator, AParentSwappedDuringTheCopyKeepsItsStagingFolder)
{
    CopyFixture fixture;
    auto failure = failureOf([&] {
        fixture.copy([&](const Url&) {
            fs::rename(fixture.applications, fixture.base / "Moved");
            fs::create_directories(fixture.applications);
        });
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Kind::destinationChanged);
    EXPECT_TRUE(namesIn(fixture.applications).empty());
    const auto left = namesIn(fixture.base / "Moved");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.begin()->starts_with(".kestrovane-install-"));
    EXPECT_EQ(left.begin()->size(), std::string(".kestrovane-install-").size() + 36);
}

TEST(AppInstallFileOperator, InstallRefusesASourceThatIsNoDistributionImageAndHonoursAnEarlyCancellation)
{
    CopyFixture fixture;
    const AppInstallRoots roots { .systemRoot = url(fixture.base / "system") };
    fs::create_directories(fixture.base / "system");
    const auto snapshot = AppInstallProbe::inspect(url(fixture.source), url(fixture.base.path()), roots);
    auto failure = failureOf([&] { AppInstallFileOperator::install(snapshot, url(fixture.destination)); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Kind::sourceChanged);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(AppInstallFileOperator::install(snapshot, url(fixture.destination), stop.get_token()), CancellationError);
    EXPECT_TRUE(namesIn(fixture.applications).empty());
}

namespace {

std::string outcomeOf(const std::function<void()>& call)
{
    try {
        call();
        return "installed";
    } catch (const AppInstallFileOperator::Failure& failure) {
        return failure.code();
    } catch (const std::exception& error) {
        return error.what();
    }
}

}

TEST(AppInstallFileOperator, InstallFromADistributionImage)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a loop image needs the super-user";
    auto run = test::TmpfsVolumeRun::run(64 << 20, [](const fs::path& volume, test::VolumeObservations& seen) {
        const auto system = volume / "system";
        const auto home = volume / "home";
        fs::create_directories(system);
        fs::create_directories(home);
        const AppInstallRoots roots { .systemRoot = url(system) };
        const auto image = [&](const std::string& name, bool tampered) -> std::optional<fs::path> {
            const auto contents = volume / (name + "-contents");
            test::makeInstallTree(contents / "Kestrovane.app");
            if (tampered)
                test::replaceFileContents(contents / "Kestrovane.app/share/kestrovane/images/logo.svg", "<svg />");
            fs::create_directory_symlink(system, contents / "Applications");
            const auto mountPoint = volume / name;
            fs::create_directories(mountPoint);
            if (auto problem = test::mountReadOnlyImage(contents, volume / (name + ".img"), mountPoint)) {
                seen["problem"] = *problem;
                return std::nullopt;
            }
            return mountPoint / "Kestrovane.app";
        };
        const auto good = image("good", false);
        const auto bad = good ? image("bad", true) : std::nullopt;
        if (!bad)
            return;
        const auto inspect = [&](const fs::path& tree) { return AppInstallProbe::inspect(url(tree), url(home), roots); };
        const auto snapshot = inspect(*good);
        seen["distribution"] = snapshot.verifiedDistributionImage ? "yes" : "no";
        const auto destination = url(system / "Kestrovane.app");

        seen["other destination"] = outcomeOf([&] { AppInstallFileOperator::install(snapshot, url(system / "Other.app")); });
        seen["tampered"] = outcomeOf([&] { AppInstallFileOperator::install(inspect(*bad), url(system / "Kestrovane.app")); });
        seen["tampered.left"] = std::to_string(std::distance(fs::directory_iterator(system), fs::directory_iterator()));
        seen["first"] = outcomeOf([&] { AppInstallFileOperator::install(snapshot, destination); });
        seen["first.same"] = AppInstallFileOperator::signature(destination) == AppInstallFileOperator::signature(url(*good)) ? "yes" : "no";
        seen["again"] = outcomeOf([&] { AppInstallFileOperator::install(snapshot, destination); });
        seen["left"] = std::to_string(std::distance(fs::directory_iterator(system), fs::directory_iterator()));
        ::umount((volume / "good").c_str());
        ::umount((volume / "bad").c_str());
    });
    if (run.problem)
        GTEST_SKIP() << *run.problem;
    if (run.observations.contains("problem"))
        GTEST_SKIP() << run.observations["problem"];
    const test::VolumeObservations expected = {
        { "distribution", "yes" },
        { "other destination", "setup.installCopy.destinationChanged" },
        { "tampered", "setup.installCopy.invalidSignature" },
        { "tampered.left", "0" },
        { "first", "installed" },
        { "first.same", "yes" },
        // The copy now stands where the snapshot saw a free place.
        { "again", "setup.installCopy.destinationChanged" },
        { "left", "1" },
    };
    EXPECT_EQ(run.observations, expected);
}

}
