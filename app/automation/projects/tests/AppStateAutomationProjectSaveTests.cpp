#include "app/automation/tests/AppStateAutomationEditingFixture.h"
#include "app/editor/saving/EditorSaving.h"

#include "app/editor/look/EditorLook.h"
#include "app/model/project/ProjectBundleError.h"
#include "app/storage/package/ProjectBundleIO.h"
#include "platform/paths/Paths.h"
#include "tests/support/TmpfsVolumeRun.h"

#include <sys/mount.h>

#include <filesystem>

namespace kestrovane::appStateAutomationProjectSaveTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

namespace fs = std::filesystem;

const std::string neverSaved = "this project has never been saved: pass a \"path\" to say where to save it";

std::string resolved(const fs::path& path)
{
    return Paths::canonicalPath(path.native()).value_or(path.native());
}

}

TEST(AppStateAutomationProjectSave, APathIsExpandedStandardizedAndGivenThePackageExtension)
{
    struct Case {
        const char* name;
        std::function<std::string(SavingEditingFixture&)> path;
        std::function<fs::path(SavingEditingFixture&)> saved;
    };
    const Case cases[] = {
        { "a .json name keeps it before the extension", [](auto& f) { return (f.saving.projects / "Trip.json").native(); },
            [](auto& f) { return f.saving.projects / "Trip.json.kestrovane"; } },
        { "an upper-case package extension is kept", [](auto& f) { return "  " + (f.saving.projects / "Trip.KESTROVANE").native() + "\n"; },
            [](auto& f) { return f.saving.projects / "Trip.KESTROVANE"; } },
        { "dot and dot-dot resolved", [](auto& f) { return (f.saving.projects / "./sub/../Trip").native(); },
            [](auto& f) { return f.saving.projects / "Trip.kestrovane"; } },
        { "a tilde is the home folder",
            [](auto&) {
                fs::create_directories(Paths::homeDirectory() / "Saved");
                return std::string("~/Saved/Trip");
            },
            [](auto&) { return Paths::homeDirectory() / "Saved/Trip.kestrovane"; } },
        { "a folder behind a symbolic link",
            [](auto& f) {
                fs::create_symlink(f.saving.projects, f.saving.folder / "linked");
                return (f.saving.folder / "linked/Trip").native();
            },
            [](auto& f) { return f.saving.folder / "linked/Trip.kestrovane"; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SavingEditingFixture fixture;
        const auto saved = fixture.save(testCase.path(fixture));
        EXPECT_EQ(saved.projectID, fixture.editor->editorSessionID);
        EXPECT_EQ(saved.url, **fixture.editor->projectFileURL);
        EXPECT_EQ(resolved(saved.url.path()), resolved(testCase.saved(fixture)));
        EXPECT_TRUE(fs::is_regular_file(testCase.saved(fixture) / "project.json"));
        EXPECT_FALSE(*fixture.editor->saving().needsSave());
    }
}

TEST(AppStateAutomationProjectSave, WithoutAPathItSavesInPlaceOrIsRefusedWhenNeverSaved)
{
    SavingEditingFixture fixture;
    for (const auto& path : { std::optional<std::string> {}, std::optional<std::string> { " \t\n" } })
        EXPECT_EQ(editFailure([&] { fixture.save(path); }), neverSaved);
    EXPECT_TRUE(namesIn(fixture.saving.projects).empty());

    const auto first = fixture.save((fixture.saving.projects / "Agent").native());
    EXPECT_EQ(first.url.lastPathComponent(), "Agent.kestrovane");
    EXPECT_EQ(fixture.state->automationProjectInfo(*fixture.editor).path, first.url.path());
    // A later save without a path writes to where the last one went; so does the current path named again.
    fixture.editor->look().setCursorScale(2);
    EXPECT_TRUE(*fixture.editor->saving().needsSave());
    EXPECT_EQ(fixture.save("  ").url, first.url);
    EXPECT_FALSE(*fixture.editor->saving().needsSave());
    EXPECT_EQ(fixture.save(first.url.path()).url, first.url);
    EXPECT_EQ(namesIn(fixture.saving.projects), (std::vector<std::string> { "Agent.kestrovane" }));
}

TEST(AppStateAutomationProjectSave, UnusableFoldersAreRefusedByNameAndNothingIsWritten)
{
    struct Case {
        const char* name;
        std::function<std::string(SavingEditingFixture&)> path;
        std::function<std::string(SavingEditingFixture&)> message;
    };
    const Case cases[] = {
        { "a missing folder", [](auto& f) { return (f.saving.projects / "missing/Trip").native(); },
            [](auto& f) { return "no such folder to save into: " + resolved(f.saving.projects) + "/missing"; } },
        { "a file where the folder should be",
            [](auto& f) {
                std::ofstream(f.saving.projects / "file") << "x";
                return (f.saving.projects / "file/Trip").native();
            },
            [](auto& f) { return "no such folder to save into: " + resolved(f.saving.projects / "file"); } },
        { "something that is not a package at the destination",
            [](auto& f) {
                fs::create_directories(f.saving.projects / "Taken.kestrovane");
                return (f.saving.projects / "Taken").native();
            },
            [](auto&) { return ProjectBundleError::invalidSaveDestination().errorDescription(); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SavingEditingFixture fixture;
        const auto path = testCase.path(fixture);
        const auto before = namesIn(fixture.saving.projects);
        EXPECT_EQ(editFailure([&] { fixture.save(path); }), testCase.message(fixture));
        EXPECT_EQ(namesIn(fixture.saving.projects), before);
        EXPECT_FALSE(*fixture.editor->projectFileURL);
    }
}

TEST(AppStateAutomationProjectSave, AFolderThatIsNotWritableIsRefusedAndLeftEmpty)
{
    SavingEditingFixture fixture;
    // The super-user may write anywhere a mode allows nobody to, so the folder is a read-only volume
    // in a mount namespace of its own.
    const auto run = TmpfsVolumeRun::run(1 << 20, [&](const fs::path& volume, VolumeObservations& seen) {
        if (::mount(nullptr, volume.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            seen["problem"] = "the volume could not be made read-only";
            return;
        }
        try {
            fixture.save((volume / "Trip").native());
            seen["outcome"] = "saved";
        } catch (const AutomationCommandError& error) {
            seen["outcome"] = error.description();
        }
        seen["expected"] = "this folder is not writable: " + resolved(volume);
        seen["entries"] = std::to_string(namesIn(volume).size());
    });
    if (run.problem)
        GTEST_SKIP() << *run.problem;
    ASSERT_FALSE(run.observations.contains("problem")) << run.observations.at("problem");
    ASSERT_TRUE(run.observations.contains("outcome")) << (run.observations.contains("uncaught") ? run.observations.at("uncaught") : "");
    EXPECT_EQ(run.observations.at("outcome"), run.observations.at("expected"));
    EXPECT_EQ(run.observations.at("entries"), "0");
}

TEST(AppStateAutomationProjectSave, AnUnverifiableOutcomeKeepsItsPlacesAndOtherFailuresTheirDescription)
{
    const Uuid projectID = Uuid::random();
    const Url destination = Url::fileUrl("/home/me/Trip.kestrovane");
    const Url displaced = Url::fileUrl("/home/me/.Trip displaced.kestrovane");
    for (const auto& recovery : { std::optional<Url> {}, std::optional<Url> { displaced } }) {
        SCOPED_TRACE(recovery ? "with a displaced package" : "without");
        const auto error = AppStateAutomation::automationSaveFailure(
            std::make_exception_ptr(ProjectBundleError::saveOutcomeUnknown(destination, recovery)), projectID);
        EXPECT_EQ(error.kind(), AutomationCommandError::Kind::projectSaveOutcomeUnknown);
        EXPECT_EQ(error.projectID(), projectID);
        EXPECT_EQ(error.destination(), destination);
        EXPECT_EQ(error.recovery(), recovery);
        EXPECT_EQ(error.description(), ProjectBundleIO::saveOutcomeUnknownDescription(destination, recovery));
    }
    const auto plain = AppStateAutomation::automationSaveFailure(std::make_exception_ptr(ProjectBundleError::destinationInUse()), projectID);
    EXPECT_EQ(plain.kind(), AutomationCommandError::Kind::editFailed);
    EXPECT_EQ(plain.description(), ProjectBundleError::destinationInUse().errorDescription());
    EXPECT_FALSE(plain.destination());
}

TEST(AppStateAutomationProjectSave, AWriterFailureIsAnEditFailureWithItsDescription)
{
    SavingEditingFixture fixture;
    fixture.editor->updateProject([&](Project& project) {
        project.look.canvasCustomBackgroundURLs = { Url::fileUrl((fixture.saving.sources / "gone.png").native()) };
    });
    EXPECT_FALSE(editFailure([&] { fixture.save((fixture.saving.projects / "Trip").native()); }).empty());
    EXPECT_FALSE(*fixture.editor->projectFileURL);
    EXPECT_FALSE(fs::exists(fixture.saving.projects / "Trip.kestrovane"));
}

}
