#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/CustomBackgroundTestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace editorLookCustomBackgroundsTests {

using namespace kestrovane;
using namespace kestrovane::test;

// Adding a listed picture selects it without listing it twice; the picture is decoded for the preview,
// the mode stays, and undo and redo bring back the selection with its picture.
TEST(EditorViewModelCustomBackgrounds, AddingSelectsWithoutListingTwice)
{
    BackgroundFixture fixture;
    const Url first = fixture.picture("first.png", 8);
    const Url second = fixture.picture("second.png", 12);
    const auto editor = fixture.open({ first, second });

    editor->look().addCustomBackground(first);
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURLs, (std::vector { first, second }));
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURL, first);
    EXPECT_EQ(fixture.cachedWidth(*editor), 8);
    const Url third = fixture.picture("third.png", 16);
    editor->look().addCustomBackground(third);
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURLs, (std::vector { first, second, third }));
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURL, third);
    EXPECT_EQ(fixture.cachedWidth(*editor), 16);
    EXPECT_EQ(editor->project->look.canvasBackgroundMode, CanvasBackgroundMode::image);
    EXPECT_EQ(fixture.windowStore.controller(fixture.sessionID)->inputProtectionLeases.size(), 2u);

    fixture.settle();
    EXPECT_EQ(editor->undoManager().undoActionName(), "Background");
    ASSERT_TRUE(editor->performUndo());
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURLs, (std::vector { first, second }));
    EXPECT_FALSE(editor->project->look.canvasCustomBackgroundURL);
    EXPECT_FALSE(editor->look().cachedCustomBackgroundImage());
    ASSERT_TRUE(editor->performRedo());
    EXPECT_EQ(fixture.cachedWidth(*editor), 16);
    EXPECT_TRUE(fixture.alerts.empty());
}

// Removing the selected picture hands the selection to the last picture left, or to none.
TEST(EditorViewModelCustomBackgrounds, RemovingTheSelectedPictureSelectsTheLastLeft)
{
    BackgroundFixture fixture;
    const Url a = fixture.picture("a.png", 8);
    const Url b = fixture.picture("b.png", 12);
    const Url c = fixture.picture("c.png", 16);
    const auto editor = fixture.open({ a, b, a, c }, a);

    editor->look().removeCustomBackground(a);
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURLs, (std::vector { b, c }));
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURL, c);
    EXPECT_EQ(fixture.cachedWidth(*editor), 16);

    editor->look().removeCustomBackground(b);
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURLs, std::vector { c });
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURL, c);

    editor->look().removeCustomBackground(c);
    EXPECT_TRUE(editor->project->look.canvasCustomBackgroundURLs.empty());
    EXPECT_FALSE(editor->project->look.canvasCustomBackgroundURL);
    EXPECT_FALSE(editor->look().cachedCustomBackgroundImage());
    EXPECT_EQ(editor->project->look.canvasBackgroundMode, CanvasBackgroundMode::image);
    fixture.settle();
    EXPECT_EQ(editor->undoManager().undoActionName(), "Background");
    ASSERT_TRUE(editor->performUndo());
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURLs, (std::vector { a, b, a, c }));
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURL, a);
    EXPECT_EQ(fixture.cachedWidth(*editor), 8);
}

// While an export writes to a picture, choosing it tells the user why and changes nothing.
TEST(EditorViewModelCustomBackgrounds, ARefusedProtectionChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&, const Url&)> choose;
    };
    const Case cases[] = {
        { "add", [](auto& e, const Url& url) { e.look().addCustomBackground(url); } },
        { "select", [](auto& e, const Url& url) { e.look().selectCustomBackground(url); } },
        { "set", [](auto& e, const Url& url) { e.look().setCanvasCustomBackgroundURL(url); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        BackgroundFixture fixture;
        const Url shown = fixture.picture("shown.png", 8);
        const Url busy = fixture.picture("busy.png", 12);
        const auto editor = fixture.open({ shown, busy }, shown);
        fixture.exportTo(busy);
        const ProjectLook before = editor->project->look;
        const auto stamped = editor->project->updatedAt;
        fixture.surroundings.clock.advance(3);

        testCase.choose(*editor, busy);

        EXPECT_EQ(fixture.alerts, std::vector { protectionRefused });
        EXPECT_EQ(editor->project->look, before);
        EXPECT_EQ(editor->project->updatedAt, stamped);
        EXPECT_EQ(fixture.cachedWidth(*editor), 8);
        EXPECT_FALSE(editor->hasPendingEditorSnapshotUndo());
        EXPECT_EQ(editor->coalescedUndo().scheduleCount(), 0u);
        EXPECT_TRUE(fixture.windowStore.controller(fixture.sessionID)->inputProtectionLeases.empty());
    }
}

// The picture that would take over a removed selection is protected like a chosen one; when it cannot
// be, nothing stays selected, and the list still offers it.
TEST(EditorViewModelCustomBackgrounds, ARemovalWhoseSuccessorIsRefusedLeavesNoSelection)
{
    BackgroundFixture fixture;
    const Url shown = fixture.picture("shown.png", 8);
    const Url busy = fixture.picture("busy.png", 12);
    const auto editor = fixture.open({ busy, shown }, shown);
    fixture.exportTo(busy);

    editor->look().removeCustomBackground(shown);

    EXPECT_EQ(fixture.alerts, std::vector { protectionRefused });
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURLs, std::vector { busy });
    EXPECT_FALSE(editor->project->look.canvasCustomBackgroundURL);
    EXPECT_FALSE(editor->look().cachedCustomBackgroundImage());
    fixture.settle();
    EXPECT_EQ(editor->undoManager().undoActionName(), "Background");
}

// A file that is no picture, a FIFO or a folder is selected all the same, with no picture, and reading
// it never waits for a writer.
TEST(EditorViewModelCustomBackgrounds, AnUnreadableFileIsSelectedWithoutAPicture)
{
    struct Case {
        const char* name;
        std::function<Url(BackgroundFixture&)> make;
    };
    const Case cases[] = {
        { "no picture", [](BackgroundFixture& fixture) { return fixture.picture("junk.png", 8, false); } },
        { "fifo", [](BackgroundFixture& fixture) {
             EXPECT_EQ(::mkfifo((fixture.folder / "pipe.png").c_str(), 0600), 0);
             return fileURL(fixture.folder / "pipe.png");
         } },
        { "folder", [](BackgroundFixture& fixture) {
             std::filesystem::create_directories(fixture.folder / "folder.png");
             return fileURL(fixture.folder / "folder.png");
         } },
        { "missing", [](BackgroundFixture& fixture) { return fileURL(fixture.folder / "missing.png"); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        BackgroundFixture fixture;
        const Url url = testCase.make(fixture);
        const auto editor = fixture.open({ url });

        editor->look().selectCustomBackground(url);

        EXPECT_EQ(editor->project->look.canvasCustomBackgroundURL, url);
        EXPECT_FALSE(editor->look().cachedCustomBackgroundImage());
        EXPECT_FALSE(editor->look().presetBackgroundNSImage());
        EXPECT_TRUE(fixture.alerts.empty());
    }
}

// Setting the selection to what it is does nothing; clearing it drops the picture.
TEST(EditorViewModelCustomBackgrounds, ClearingTheSelectionDropsThePicture)
{
    BackgroundFixture fixture;
    const Url shown = fixture.picture("shown.png", 8);
    const auto editor = fixture.open({ shown }, shown);
    ASSERT_EQ(fixture.cachedWidth(*editor), 8);

    editor->look().setCanvasCustomBackgroundURL(shown);
    editor->look().selectCustomBackground(shown);
    EXPECT_EQ(editor->coalescedUndo().scheduleCount(), 0u);

    editor->look().setCanvasCustomBackgroundURL(std::nullopt);
    EXPECT_FALSE(editor->project->look.canvasCustomBackgroundURL);
    EXPECT_FALSE(editor->look().cachedCustomBackgroundImage());
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURLs, std::vector { shown });
    EXPECT_TRUE(editor->hasPendingEditorSnapshotUndo());
}

}
