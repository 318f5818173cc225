#include "app/state/alerts/EditDraftRestorePrompt.h"
#include "app/storage/drafts/EditDraftRestoredNotice.h"
#include "app/storage/tests/EditDraftTestSupport.h"
#include "platform/paths/Paths.h"
#include "platform/text/Localizer.h"

#include <gtest/gtest.h>

namespace kestrovane::editDraftRestorePromptTests {

using namespace kestrovane;
using Action = EditDraftRestorePrompt::Action;
using Choice = AppAlertPresenter::Choice;

namespace {

EditDraftEnvelope savedDraft(std::string filePath)
{
    auto envelope = test::sampleEnvelope();
    envelope.origin = EditDraftEnvelope::Origin { std::move(filePath) };
    return envelope;
}

EditDraftEnvelope unsavedDraft(std::vector<std::string> temporaryPaths = {})
{
    return test::sampleEnvelope(Uuid::random(), std::move(temporaryPaths));
}

std::vector<EditDraftEnvelope> unsavedDrafts(std::size_t count)
{
    std::vector<EditDraftEnvelope> envelopes;
    for (std::size_t index = 0; index < count; ++index)
        envelopes.push_back(unsavedDraft());
    return envelopes;
}

const std::vector<Choice> restoreChoices { { "Restore", false, false }, { "Later", true, false }, { "Discard Edits", false, true } };
const std::vector<Action> restoreActions { Action::restore, Action::later, Action::discard };
const std::vector<Choice> missingChoices {
    { "Show in the file manager", false, false }, { "Later", true, false }, { "Discard Edits", false, true }
};
const std::vector<Action> missingActions { Action::showInFinder, Action::later, Action::discard };
const std::vector<Choice> confirmChoices { { "Cancel", true, false }, { "Discard Edits", false, true } };
const std::vector<Action> confirmActions { Action::cancel, Action::discard };

}

TEST(EditDraftRestorePrompt, EveryVariantReadsExactly)
{
    test::TemporaryPreferences preferences;
    Paths::ScopedOverrides overrides({ .home = "/home/ann" });
    auto several = unsavedDrafts(2);
    several.push_back(savedDraft("/home/ann/Work/Launch.kestrovane"));
    struct Case {
        const char* name;
        EditDraftRestorePrompt::Content content;
        EditDraftRestorePrompt::Content expected;
    };
    const Case cases[] = {
        { "one saved draft", EditDraftRestorePrompt::restore({ savedDraft("/home/ann/Work/Launch.kestrovane") }, *preferences.defaults),
            { "Kestrovane kept your unsaved edits",
                "Kestrovane closed before you saved \u201cLaunch\u201d. Your edits up to a few seconds before it closed were kept "
                "on this computer. Restore them to keep working. Your original file hasn\u2019t been changed.",
                restoreChoices, restoreActions } },
        { "one never-saved draft", EditDraftRestorePrompt::restore({ unsavedDraft() }, *preferences.defaults),
            { "Kestrovane kept your unsaved edits",
                "Kestrovane closed before you saved \u201cDemo\u201d. Your edits up to a few seconds before it closed were kept "
                "on this computer. Restore them to keep working.",
                restoreChoices, restoreActions } },
        { "several, one saved", EditDraftRestorePrompt::restore(several, *preferences.defaults),
            { "Kestrovane kept your unsaved edits",
                "Kestrovane closed before you saved 3 projects. Your edits up to a few seconds before it closed were kept on "
                "this computer. Restore them to keep working. Your original files haven\u2019t been changed.",
                restoreChoices, restoreActions } },
        { "several never saved", EditDraftRestorePrompt::restore(unsavedDrafts(2), *preferences.defaults),
            { "Kestrovane kept your unsaved edits",
                "Kestrovane closed before you saved 2 projects. Your edits up to a few seconds before it closed were kept on "
                "this computer. Restore them to keep working.",
                restoreChoices, restoreActions } },
        { "five drafts, all open", EditDraftRestorePrompt::restore(unsavedDrafts(5), *preferences.defaults),
            { "Kestrovane kept your unsaved edits",
                "Kestrovane closed before you saved 5 projects. Your edits up to a few seconds before it closed were kept on "
                "this computer. Restore them to keep working.",
                restoreChoices, restoreActions } },
        { "six drafts, five open", EditDraftRestorePrompt::restore(unsavedDrafts(6), *preferences.defaults),
            { "Kestrovane kept your unsaved edits",
                "Kestrovane closed before you saved 6 projects. Your edits up to a few seconds before it closed were kept on "
                "this computer. Restore them to keep working.\n\nRestore opens the 5 most recent. The others stay until next "
                "time.",
                restoreChoices, restoreActions } },
        { "confirm, recordings kept", EditDraftRestorePrompt::discardConfirmation({ unsavedDraft(), unsavedDraft({ "/t/a.mov" }) }),
            { "Discard the unsaved edits?",
                "You can\u2019t restore them after this. A recording that was never saved isn\u2019t deleted: it\u2019s kept with "
                "your recovered recordings.",
                confirmChoices, confirmActions } },
        { "confirm, no recordings", EditDraftRestorePrompt::discardConfirmation({ unsavedDraft(), savedDraft("/a/B.kestrovane") }),
            { "Discard the unsaved edits?", "You can\u2019t restore them after this. Your original files aren\u2019t changed.",
                confirmChoices, confirmActions } },
        { "missing, one path", EditDraftRestorePrompt::missingMedia(savedDraft("/a/Launch.kestrovane"), { "/media/usb/clip.mov" }, *preferences.defaults),
            { "Kestrovane kept your unsaved edits",
                "Kestrovane kept your edits to \u201cLaunch\u201d, but a file they use is missing:\n/media/usb/clip.mov\nPut it "
                "back where it was to restore the edits. They stay on this computer until you do or discard them.",
                missingChoices, missingActions } },
        { "missing, four paths under home",
            EditDraftRestorePrompt::missingMedia(unsavedDraft(),
                { "/home/ann/a.mov", "/home/ann/Pictures/b.png", "/srv/c.png", "/home/ann/d.png" }, *preferences.defaults),
            { "Kestrovane kept your unsaved edits",
                "Kestrovane kept your edits to \u201cDemo\u201d, but a file they use is missing:\n~/a.mov\n~/Pictures/b.png\n"
                "/srv/c.png\nPut it back where it was to restore the edits. They stay on this computer until you do or discard "
                "them.",
                missingChoices, missingActions } },
        { "missing, no paths", EditDraftRestorePrompt::missingMedia(unsavedDraft(), {}, *preferences.defaults),
            { "Kestrovane kept your unsaved edits",
                "Kestrovane kept your edits to \u201cDemo\u201d, but a file they use is missing:\n\nPut it back where it was to "
                "restore the edits. They stay on this computer until you do or discard them.",
                missingChoices, missingActions } },
        { "missing, a sibling of home and odd paths",
            EditDraftRestorePrompt::missingMedia(unsavedDraft(), { "/home/annie/a.mov", "", "clips/<b>b</b>.mov" }, *preferences.defaults),
            { "Kestrovane kept your unsaved edits",
                "Kestrovane kept your edits to \u201cDemo\u201d, but a file they use is missing:\n/home/annie/a.mov\n\n"
                "clips/<b>b</b>.mov\nPut it back where it was to restore the edits. They stay on this computer until you do or "
                "discard them.",
                missingChoices, missingActions } },
        { "recording kept", EditDraftRestorePrompt::recordingKept("/home/ann/.local/share/Kestrovane/Rescued/2026-12-17/"),
            { "The recording was kept",
                "The edits were discarded. The recording that was never saved is in "
                "/home/ann/.local/share/Kestrovane/Rescued/2026-12-17.",
                { { "Show in the file manager", false, false }, { "OK", true, false } }, { Action::showInFinder, Action::cancel } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.content.title, testCase.expected.title);
        EXPECT_EQ(testCase.content.message, testCase.expected.message);
        EXPECT_EQ(testCase.content.choices, testCase.expected.choices);
        EXPECT_EQ(testCase.content.actions, testCase.expected.actions);
    }
}

TEST(EditDraftRestorePrompt, AnswersOutsideTheActionsMeanNothing)
{
    test::TemporaryPreferences preferences;
    auto content = EditDraftRestorePrompt::restore({ unsavedDraft() }, *preferences.defaults);
    EXPECT_EQ(content.action(0), Action::restore);
    EXPECT_EQ(content.action(2), Action::discard);
    EXPECT_EQ(content.action(3), std::nullopt);
    EXPECT_EQ(content.action(-1), std::nullopt);
    EXPECT_EQ(content.action(1000), std::nullopt);
}

TEST(EditDraftRestorePrompt, TextsPassThroughTheLocalizer)
{
    test::TemporaryPreferences preferences;
    Localizer german({
        { "Kestrovane kept your unsaved edits", "Kestrovane hat deine Änderungen behalten" },
        { "Kestrovane closed before you saved \u201c%@\u201d. Your edits up to a few seconds before it closed were kept on this "
          "computer. Restore them to keep working.",
            "„%@“ wurde nicht gesichert." },
        { "Restore", "Wiederherstellen" },
        { "Restored unsaved edits", "Ungesicherte Änderungen wiederhergestellt" },
    });
    auto content = EditDraftRestorePrompt::restore({ unsavedDraft() }, *preferences.defaults, german);
    EXPECT_EQ(content.title, "Kestrovane hat deine Änderungen behalten");
    EXPECT_EQ(content.message, "„Demo“ wurde nicht gesichert.");
    EXPECT_EQ(content.choices.front().title, "Wiederherstellen");
    EXPECT_EQ(content.choices.back().title, "Discard Edits");
    EXPECT_EQ(restoredNoticeTitle(german), "Ungesicherte Änderungen wiederhergestellt");
}

}
