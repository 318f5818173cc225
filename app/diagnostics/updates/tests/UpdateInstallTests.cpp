#include "app/diagnostics/updates/UpdateInstallPlan.h"
#include "app/diagnostics/updates/UpdateStaging.h"
#include "app/diagnostics/updates/UpdaterError.h"
#include "app/diagnostics/updates/tests/UpdateArchives.h"
#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/codeidentity/InstallTreeSiblings.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/InstallTreeFixture.h"
#include "tests/support/SleepingChild.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace kestrovane::updateInstallTests {

using Code = UpdaterError::Code;

struct InstallFixture : ::testing::Test {
    test::TemporaryDirectory folder;
    std::filesystem::path installation = folder / "Kestrovane";
    std::filesystem::path release = folder / "release";
    test::SleepingChild application;
    // The built program, which the test's environment names.
    UpdateInstallPlan plan { installation, std::getenv("KV_UPDATE_INSTALLER") ? std::getenv("KV_UPDATE_INSTALLER") : "", application.pid() };

    void SetUp() override
    {
        ASSERT_NE(std::getenv("KV_UPDATE_INSTALLER"), nullptr);
        test::makeInstallTree(installation);
        test::replaceFileContents(installation / "share" / "kestrovane" / "notes.txt", "release 1.2\n");
        test::writeInstallManifest(installation);
        test::makeInstallTree(release);
        test::replaceFileContents(release / "share" / "kestrovane" / "notes.txt", "release 1.3\n");
        test::writeInstallManifest(release);
        test::replaceFileContents(folder / "update.tar", test::tarArchiveOfTree(release));
    }

    std::string notes(const std::filesystem::path& tree) { return test::fileContents(tree / "share" / "kestrovane" / "notes.txt"); }
};

TEST_F(InstallFixture, TheInstallerSwapsTheStagedTreeInOnceTheApplicationHasQuitAndKeepsThePreviousOne)
{
    UpdateStaging::stage(folder / "update.tar", installation, "");
    const auto installer = plan.startInstaller(false);
    // The application still runs: nothing is swapped until it has gone.
    EXPECT_EQ(notes(installation), "release 1.2\n");
    application.end();
    EXPECT_TRUE(test::waitForChild(installer).finished());
    EXPECT_EQ(notes(installation), "release 1.3\n");
    EXPECT_NO_THROW(InstallTreeManifest::verify(installation, ""));
    const auto previous = InstallTreeSiblings::previousFolder(installation);
    EXPECT_EQ(notes(previous), "release 1.2\n");
    EXPECT_FALSE(std::filesystem::exists(InstallTreeSiblings::stagingFolder(installation)));

    // Once the new version has started, the rollback copy goes.
    plan.discardPreviousInstallation();
    EXPECT_FALSE(std::filesystem::exists(previous));
}

TEST_F(InstallFixture, AStagedTreeChangedOrMissingAtQuitLeavesTheInstallationAsItWas)
{
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        { "a file changed after staging",
            [this] { test::replaceFileContents(InstallTreeSiblings::stagingFolder(installation) / "bin" / "kestrovane", "#!/bin/sh\nrm -rf ~\n"); } },
        { "no staged tree", [this] { std::filesystem::remove_all(InstallTreeSiblings::stagingFolder(installation)); } },
        { "a program added to the staged tree's bin/ after staging",
            [this] { test::replaceFileContents(InstallTreeSiblings::stagingFolder(installation) / "bin" / "other-tool", "#!/bin/sh\n"); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        UpdateStaging::stage(folder / "update.tar", installation, "");
        testCase.spoil();
        test::SleepingChild quitting;
        const auto installer = UpdateInstallPlan(installation, std::getenv("KV_UPDATE_INSTALLER"), quitting.pid()).startInstaller(true);
        quitting.end();
        const auto end = test::waitForChild(installer);
        EXPECT_FALSE(end.killed);
        EXPECT_EQ(end.exitCode, 1);
        EXPECT_EQ(notes(installation), "release 1.2\n");
        EXPECT_NO_THROW(InstallTreeManifest::verify(installation, ""));
        EXPECT_FALSE(std::filesystem::exists(InstallTreeSiblings::previousFolder(installation)));
    }
}

TEST_F(InstallFixture, AnInstallationThisUserCannotReplaceIsRefusedBeforeAnyDownload)
{
    EXPECT_NO_THROW(plan.checkInstallationReplaceable());
    const auto expectRefused = [](const UpdateInstallPlan& refused) {
        try {
            refused.checkInstallationReplaceable();
            ADD_FAILURE() << "replaceable";
        } catch (const UpdaterError& error) {
            EXPECT_EQ(error.updaterCode(), Code::installationNotWritable);
            EXPECT_EQ(error.message(), "This installation of Kestrovane cannot be updated here: updates are managed by the system’s package manager.");
        }
    };
    expectRefused(UpdateInstallPlan("/usr/lib/kestrovane", "/usr/bin/true"));
    expectRefused(UpdateInstallPlan("/usr", "/usr/bin/true"));
    if (::geteuid() != 0) {
        // A folder of its own that the user may not write to.
        ::chmod(folder.path().c_str(), 0555);
        expectRefused(plan);
        ::chmod(folder.path().c_str(), 0755);
    }
}

// An update replaces the installation's folder whole: a prefix other packages share (~/.local, say) is
// never replaced, nor a folder whose manifest is gone; the folder as installed is.
TEST_F(InstallFixture, AnInstallationSharingItsFolderWithOtherProgramsIsRefused)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        bool replaceable;
    };
    const Case cases[] = {
        { "Kestrovane alone", [] {}, true },
        { "a changed file of ours, which the staged update replaces", [this] { test::replaceFileContents(installation / "share" / "kestrovane" / "notes.txt", "edited\n"); }, true },
        { "another package's program in bin/", [this] { test::replaceFileContents(installation / "bin" / "other-tool", "x"); }, false },
        { "another package's files in share/",
            [this] {
                std::filesystem::create_directories(installation / "share" / "doc" / "other");
                test::replaceFileContents(installation / "share" / "doc" / "other" / "README", "x");
            },
            false },
        { "a command link in bin/", [this] { std::filesystem::create_symlink("../share/kestrovane/notes.txt", installation / "bin" / "command"); }, false },
        { "no manifest", [this] { std::filesystem::remove(installation / InstallTreeManifest::manifestPath); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::remove_all(installation);
        test::makeInstallTree(installation);
        test::replaceFileContents(installation / "share" / "kestrovane" / "notes.txt", "release 1.2\n");
        test::writeInstallManifest(installation);
        testCase.change();
        if (testCase.replaceable) {
            EXPECT_NO_THROW(plan.checkInstallationReplaceable());
            continue;
        }
        try {
            plan.checkInstallationReplaceable();
            ADD_FAILURE() << "replaceable";
        } catch (const UpdaterError& error) {
            EXPECT_EQ(error.updaterCode(), Code::installationNotWritable);
            EXPECT_EQ(error.message(), "This installation of Kestrovane cannot be updated here: its folder holds files that are not Kestrovane’s. Install the new version the way you installed this one.");
        }
    }
}

}
