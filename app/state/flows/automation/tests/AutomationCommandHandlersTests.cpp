#include "app/state/automation/AutomationCommandHandlers.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/storage/package/ProjectBundleIO.h"
#include "platform/exec/Clock.h"

#include <gtest/gtest.h>
#include <type_traits>

namespace kestrovane::automationCommandHandlersTests {
namespace {

static_assert(std::is_base_of_v<AutomationCommandHandlers, AppState>);

template<typename Call>
std::string refusalOf(Call call)
{
    try {
        call();
    } catch (const AutomationCommandError& error) {
        EXPECT_EQ(error.kind(), AutomationCommandError::Kind::editFailed);
        EXPECT_EQ(error.reasonCode(), AutomationFailureReasonCode::editFailed);
        return error.description();
    }
    return "answered";
}

template<typename Value>
std::string asyncRefusalOf(std::function<void(AutomationHandlerCompletion<Value>)> call)
{
    std::size_t completions = 0;
    std::string message = "never completed";
    call([&](AutomationHandlerResult<Value> result) {
        ++completions;
        message = refusalOf([&] { result.take(); });
    });
    EXPECT_EQ(completions, 1u);
    return message;
}

TEST(AutomationCommandHandlers, EveryOperationOfTheBaseRefusesByName)
{
    AutomationCommandHandlers handlers;
    const auto project = Uuid::random();
    struct Case {
        std::string operation;
        std::string message;
    };
    const Case cases[] = {
        { "automationRecordingStatus", refusalOf([&] { handlers.automationRecordingStatus(); }) },
        { "automationMarkRecording", refusalOf([&] { handlers.automationMarkRecording("intro", {}); }) },
        { "automationProjectPreconditionFailure", refusalOf([&] { handlers.automationProjectPreconditionFailure(std::nullopt, true); }) },
        { "automationExportStatus", refusalOf([&] { handlers.automationExportStatus(project, project); }) },
        { "automationCaptionJob", refusalOf([&] { handlers.automationCaptionJob(project, project); }) },
        { "automationEditorViewModel",
            asyncRefusalOf<EditorViewModel*>([&](auto completion) { handlers.automationEditorViewModel(std::move(completion)); }) },
        { "automationSaveProject",
            asyncRefusalOf<AutomationSavedProject>([&](auto completion) { handlers.automationSaveProject("/tmp/a", std::move(completion)); }) },
        { "automationStartDisplayRecording", asyncRefusalOf<AutomationRecordingStatus>([&](auto completion) {
             handlers.automationStartDisplayRecording(1, std::nullopt, std::move(completion));
         }) },
        { "automationStartAreaRecording", asyncRefusalOf<AutomationRecordingStatus>([&](auto completion) {
             handlers.automationStartAreaRecording(Rect { 0, 0, 10, 10 }, true, std::move(completion));
         }) },
        { "automationSetPaused",
            asyncRefusalOf<AutomationDone>([&](auto completion) { handlers.automationSetPaused(true, std::move(completion)); }) },
        { "automationSetLook", asyncRefusalOf<AutomationProjectInfo>([&](auto completion) {
             handlers.automationSetLook(1, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(completion));
         }) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.operation);
        EXPECT_EQ(testCase.message, testCase.operation + " is not available in this build");
    }
}

TEST(AutomationCommandHandlers, TheRouterReadsTheStatesOwnClockPreferencesAndEditorWindows)
{
    AutomationCommandHandlers base;
    EXPECT_EQ(&base.automationClock(), &Clock::system());
    EXPECT_EQ(base.automationEditorWindows(), nullptr);

    test::AppStateFixture fixture;
    AutomationCommandHandlers& state = *fixture.state;
    EXPECT_EQ(&state.automationClock(), &fixture.clock);
    EXPECT_EQ(state.automationPreferences(), fixture.preferences.defaults);
    EXPECT_EQ(state.automationEditorWindows(), &fixture.editorWindows);
}

TEST(AutomationCommandHandlers, ErrorsDescribeThemselvesWithTheirReasonCodes)
{
    using Kind = AutomationCommandError::Kind;
    struct Case {
        AutomationCommandError error;
        Kind kind;
        const char* description;
        const char* reasonCode;
    };
    // In the order the kinds are declared.
    const Case cases[] = {
        { AutomationCommandError::recorder("the display went away"), Kind::recorder, "the display went away", "recorder_failed" },
        { AutomationCommandError::fileNotFound("/tmp/My Clip.mov"), Kind::fileNotFound, "file not found: /tmp/My Clip.mov", "file_not_found" },
        { AutomationCommandError::unsupportedFileType("/tmp/notes.txt"), Kind::unsupportedFileType, "unsupported file type: /tmp/notes.txt",
            "unsupported_file_type" },
        { AutomationCommandError::openFailed("the package is damaged"), Kind::openFailed, "open failed: the package is damaged", "open_failed" },
        { AutomationCommandError::invalidTarget(""), Kind::invalidTarget, "", "invalid_target" },
        { AutomationCommandError::invalidTarget("no display 7"), Kind::invalidTarget, "no display 7", "invalid_target" },
        { AutomationCommandError::captureFailed("the window closed"), Kind::captureFailed, "screenshot failed: the window closed", "capture_failed" },
        { AutomationCommandError::editFailed(""), Kind::editFailed, "", "edit_failed" },
        { AutomationCommandError::busy(), Kind::busy, "recording lifecycle is busy", "recording_lifecycle_busy" },
        { AutomationCommandError::notRecording(), Kind::notRecording, "not recording", "not_recording" },
        { AutomationCommandError::noEditor(), Kind::noEditor, "no editor is open", "no_editor" },
        { AutomationCommandError::projectRefused("projectId is not open: 6F1D2B7C-0A4E-4C1B-9E55-3D2C8B1A7F10; no project is open (status.openProjectIds is empty)"),
            Kind::projectNotOpen, "projectId is not open: 6F1D2B7C-0A4E-4C1B-9E55-3D2C8B1A7F10; no project is open (status.openProjectIds is empty)",
            "project_not_open" },
        { AutomationCommandError::projectRefused("the automation project is still opening"), Kind::projectOpening,
            "the automation project is still opening", "project_opening" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.reasonCode);
        EXPECT_EQ(testCase.error.kind(), testCase.kind);
        EXPECT_EQ(testCase.error.description(), testCase.description);
        EXPECT_EQ(rawValue(testCase.error.reasonCode()), testCase.reasonCode);
        EXPECT_FALSE(testCase.error.projectID());
        EXPECT_FALSE(testCase.error.destination());
    }
}

TEST(AutomationCommandHandlers, AnUnverifiedSaveDescribesItsDestinationAndRecovery)
{
    const auto project = Uuid::random();
    const auto destination = Url::fileUrl("/home/u/Demo.kestrovane");
    const auto recovery = Url::fileUrl("/home/u/.Demo-displaced.kestrovane");
    const auto saved = AutomationCommandError::projectSaveOutcomeUnknown(project, destination, std::nullopt);
    EXPECT_EQ(saved.kind(), AutomationCommandError::Kind::projectSaveOutcomeUnknown);
    EXPECT_EQ(rawValue(saved.reasonCode()), "project_save_outcome_unknown");
    EXPECT_EQ(saved.projectID(), project);
    EXPECT_EQ(saved.destination(), destination);
    EXPECT_FALSE(saved.recovery());
    EXPECT_EQ(saved.description(), ProjectBundleIO::saveOutcomeUnknownDescription(destination, std::nullopt));
    EXPECT_TRUE(saved.description().ends_with("before saving again."));

    const auto displaced = AutomationCommandError::projectSaveOutcomeUnknown(project, destination, recovery);
    EXPECT_EQ(displaced.recovery(), recovery);
    EXPECT_EQ(displaced.description(), ProjectBundleIO::saveOutcomeUnknownDescription(destination, recovery));
    EXPECT_TRUE(displaced.description().starts_with(saved.description()));
    EXPECT_TRUE(displaced.description().ends_with(" A displaced project was preserved at /home/u/.Demo-displaced.kestrovane."));
}

}
}
