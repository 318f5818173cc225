#include "app/editor/preview/PreviewRefreshKind.h"
#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/inspector/InspectorCursorTab.h"
#include "app/ui/editor/inspector/tests/InspectorTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCursorTile.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroup.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggleRow.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <limits>

namespace kestrovane::InspectorCursorTabTests {

using namespace kestrovane::test;

KeystrokeRecording keystrokes()
{
    return { { { .timestamp = 1, .keyCode = 8, .modifiers = 0x100, .keyLabel = "C" }, { .timestamp = 2, .keyCode = 9, .modifiers = 0x100, .keyLabel = "V" } } };
}

// The tab over a project with a cursor recording and, unless told, recorded keystrokes.
struct Tab : InspectorWindow {
    InspectorCursorTab* tab = nullptr;

    explicit Tab(const std::function<void(Project&)>& change = {})
    {
        changeProject([&](Project& project) {
            project.cursorRecording = pointerRecording(10);
            project.cursorStyle = CursorStyle::defaultArrow;
            project.cursorScale = 1;
            project.keystrokeRecording = keystrokes();
            project.keystrokeOverlayEnabled = true;
            if (change)
                change(project);
        });
        tab = new InspectorCursorTab(editor, services());
        show(*tab);
    }

    template<typename Widget>
    Widget* find(const char* name) const
    {
        return window.findChild<Widget*>(name);
    }
};

TEST_F(InspectorTest, TheTabShowsTheCursorGroupsOverTheKeystrokesAndATileForEachOfferedStyle)
{
    Tab fixture;
    auto& tab = *fixture.tab;
    EXPECT_TRUE(tab.styleGroup().isVisible());
    EXPECT_TRUE(tab.movementGroup().isVisible());
    EXPECT_TRUE(tab.clickHighlightGroup().isVisible());
    EXPECT_TRUE(tab.keystrokesGroup().isVisible());
    EXPECT_FALSE(tab.placeholder().isVisible());
    EXPECT_LT(tab.styleGroup().y(), tab.movementGroup().y());
    EXPECT_LT(tab.movementGroup().y(), tab.clickHighlightGroup().y());
    EXPECT_LT(tab.clickHighlightGroup().y(), tab.keystrokesGroup().y());
    EXPECT_EQ(tab.movementGroup().y() - tab.styleGroup().geometry().bottom() - 1, 22);

    const struct {
        const char* id;
        const char* name;
    } tiles[] = { { "cursorStyle_none", "None" }, { "cursorStyle_default", "Arrow" }, { "cursorStyle_minimal", "Pointer" }, { "cursorStyle_circle", "Circle" } };
    int previousX = -1;
    for (const auto& entry : tiles) {
        auto* tile = fixture.find<LiquidCursorTile>(entry.id);
        ASSERT_NE(tile, nullptr) << entry.id;
        EXPECT_EQ(tile->accessibleName(), entry.name);
        EXPECT_EQ(tile->isActive(), std::string(entry.id) == "cursorStyle_default") << entry.id;
        EXPECT_GT(tile->x(), previousX) << "in order";
        previousX = tile->x();
    }
    EXPECT_EQ(fixture.find<QWidget>("cursorStyle_crosshair"), nullptr);
    EXPECT_EQ(fixture.find<QWidget>("cursorStyle_dot"), nullptr);
    EXPECT_EQ(tab.tileRow().objectName(), "cursorStyleSelection_default");
    EXPECT_EQ(fixture.find<LiquidPillSlider>("inspectorCursor_size"), &tab.sizeSlider());
    EXPECT_EQ(tab.sizeSlider().formattedValue(), "1.5x");
    EXPECT_EQ(fixture.find<LiquidToggleRow>("inspectorCursor_smoothMotion")->label(), "Optimize Movement");
    EXPECT_EQ(fixture.find<LiquidToggleRow>("inspectorCursor_showRing")->label(), "Show Ring");
    EXPECT_EQ(fixture.find<LiquidToggleRow>("inspectorCursor_showKeystrokes")->label(), "Show Keystrokes");
    EXPECT_TRUE(fixture.find<LiquidPillSlider>("inspectorCursor_keystrokeSize")->isVisible());
    auto* remove = fixture.find<DSButton>("inspectorCursor_removeKeystrokes");
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_EQ(remove->width(), tab.keystrokesGroup().contentColumn()->width()) << "stretched to the full width";
    const auto* help = tab.movementGroup().findChild<QLabel*>();
    ASSERT_NE(help, nullptr);
}

TEST_F(InspectorTest, ChoosingNoCursorHidesTheSizeAndMovementAndTurnsTheOverlayOffAnotherTileBringsThemBack)
{
    Tab fixture;
    auto& tab = *fixture.tab;
    QTest::mouseClick(&tab.tile(CursorStyle::none), Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(fixture.editor.project->cursorStyle, CursorStyle::none);
    EXPECT_FALSE(fixture.editor.project->cursorEnabled);
    EXPECT_EQ(fixture.filedUndoName(), "Cursor");
    EXPECT_FALSE(tab.sizeSlider().isVisible());
    EXPECT_FALSE(tab.movementGroup().isVisible());
    EXPECT_TRUE(tab.clickHighlightGroup().isVisible());
    EXPECT_EQ(tab.tileRow().objectName(), "cursorStyleSelection_none");
    EXPECT_TRUE(tab.tile(CursorStyle::none).isActive());

    QTest::mouseClick(&tab.tile(CursorStyle::circle), Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(fixture.editor.project->cursorStyle, CursorStyle::circle);
    EXPECT_TRUE(fixture.editor.project->cursorEnabled);
    EXPECT_TRUE(tab.sizeSlider().isVisible());
    EXPECT_TRUE(tab.movementGroup().isVisible());
    EXPECT_FALSE(tab.tile(CursorStyle::none).isActive());
}

TEST_F(InspectorTest, AStyleWithoutATileShowsNoActiveTileKeepsTheSliderAndIsNamedByTheRow)
{
    for (const auto style : { CursorStyle::crosshair, CursorStyle::dot }) {
        Tab fixture([style](Project& project) { project.cursorStyle = style; });
        auto& tab = *fixture.tab;
        for (const auto tileStyle : allCases<CursorStyle>())
            EXPECT_FALSE(tab.tile(tileStyle).isActive()) << rawValue(style);
        EXPECT_EQ(tab.tileRow().objectName().toStdString(), "cursorStyleSelection_" + std::string(rawValue(style)));
        EXPECT_TRUE(tab.sizeSlider().isVisible());
        EXPECT_TRUE(tab.movementGroup().isVisible());
    }
}

TEST_F(InspectorTest, TheSizeSliderShowsOneAndAHalfTimesTheScaleAndANonFiniteScaleAsOneUntilEdited)
{
    const struct {
        double scale;
        const char* shown;
    } cases[] = { { 0.3, "0.8x" }, { 2, "3.0x" }, { 5, "6.0x" }, { std::numeric_limits<double>::quiet_NaN(), "1.5x" } };
    for (const auto& entry : cases) {
        Tab fixture([&](Project& project) { project.cursorScale = entry.scale; });
        EXPECT_EQ(fixture.tab->sizeSlider().formattedValue(), entry.shown) << entry.scale;
        EXPECT_FALSE(fixture.editor.canUndo()) << "showing writes nothing back";
    }
}

TEST_F(InspectorTest, ADragOnTheSizeSliderIsLiveAndOneCursorUndoStepAtRelease)
{
    Tab fixture;
    auto& slider = fixture.tab->sizeSlider();
    auto& interactions = fixture.editor.previewCoordinator().activePreviewInteractions;
    bool wasLive = false;
    double during = 0;
    fixture.drag(slider, 0.1, 0.9, [&] {
        wasLive = interactions.contains(PreviewRefreshKind::cursor);
        during = fixture.editor.project->cursorScale;
    });
    EXPECT_TRUE(wasLive);
    EXPECT_GT(during, 1) << "written while dragging";
    EXPECT_TRUE(interactions.empty());
    EXPECT_EQ(fixture.undoName(), "Cursor");
    fixture.editor.performUndo();
    fixture.settle();
    EXPECT_DOUBLE_EQ(fixture.editor.project->cursorScale, 1) << "the whole drag is one step";
    EXPECT_EQ(fixture.tab->sizeSlider().formattedValue(), "1.5x");

    // The slider's ends store the scale's ends.
    fixture.drag(slider, 0.5, 1.0);
    EXPECT_DOUBLE_EQ(fixture.editor.project->cursorScale, 4);
    fixture.drag(slider, 0.5, 0.0);
    EXPECT_DOUBLE_EQ(fixture.editor.project->cursorScale, 0.5);
}

TEST_F(InspectorTest, TheSwitchesWriteTheirSettingsWithTheirUndoNames)
{
    Tab fixture([](Project& project) {
        project.cursorMotionSmoothingEnabled = false;
        project.clickHighlightEnabled = false;
    });
    auto& tab = *fixture.tab;
    tab.smoothMotionRow().toggle();
    fixture.settle();
    EXPECT_TRUE(fixture.editor.project->cursorMotionSmoothingEnabled);
    EXPECT_EQ(fixture.filedUndoName(), "Cursor");
    tab.showRingRow().toggle();
    fixture.settle();
    EXPECT_TRUE(fixture.editor.project->clickHighlightEnabled);
    EXPECT_EQ(fixture.filedUndoName(), "Cursor");
    tab.showKeystrokesRow().toggle();
    fixture.settle();
    EXPECT_FALSE(fixture.editor.project->keystrokeOverlayEnabled);
    EXPECT_EQ(fixture.filedUndoName(), "Keystrokes");
    EXPECT_FALSE(tab.keystrokeSizeSlider().isVisible()) << "the size goes with the overlay";
    EXPECT_TRUE(tab.removeKeystrokesButton().isVisible());
}

TEST_F(InspectorTest, TheKeystrokeSizeIsOneStepPerDragAndANonFiniteScaleShowsOne)
{
    Tab fixture([](Project& project) { project.keystrokeOverlayScale = std::numeric_limits<double>::infinity(); });
    auto& slider = fixture.tab->keystrokeSizeSlider();
    EXPECT_EQ(slider.formattedValue(), "1.0x");
    fixture.drag(slider, 0.2, 0.8);
    EXPECT_TRUE(std::isfinite(fixture.editor.project->keystrokeOverlayScale));
    EXPECT_GT(fixture.editor.project->keystrokeOverlayScale, 1);
    EXPECT_EQ(fixture.undoName(), "Keystrokes");
    EXPECT_TRUE(fixture.editor.previewCoordinator().activePreviewInteractions.empty());
    fixture.editor.performUndo();
    fixture.settle();
    EXPECT_TRUE(std::isinf(fixture.editor.project->keystrokeOverlayScale));
}

TEST_F(InspectorTest, WithoutCursorDataThePlaceholderStandsInAndTheKeystrokesFollowTheirOwnRule)
{
    Tab fixture([](Project& project) {
        project.cursorRecording.reset();
        project.keystrokeRecording.reset();
    });
    auto& tab = *fixture.tab;
    EXPECT_TRUE(tab.placeholder().isVisible());
    EXPECT_FALSE(tab.styleGroup().isVisible());
    EXPECT_FALSE(tab.movementGroup().isVisible());
    EXPECT_FALSE(tab.clickHighlightGroup().isVisible());
    EXPECT_FALSE(tab.keystrokesGroup().isVisible());
    QStringList texts;
    for (const auto* label : tab.placeholder().findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("No cursor data recorded"));
    EXPECT_TRUE(texts.contains("Record a screen capture with cursor tracking to see cursor styling."));
    EXPECT_EQ(tab.placeholder().width(), tab.width()) << "stretched to the full width";

    // Keystrokes without cursor data, the overlay off: the switch and the button, no size.
    fixture.changeProject([](Project& project) {
        project.keystrokeRecording = keystrokes();
        project.keystrokeOverlayEnabled = false;
    });
    EXPECT_TRUE(tab.keystrokesGroup().isVisible());
    EXPECT_TRUE(tab.placeholder().isVisible());
    EXPECT_FALSE(tab.keystrokeSizeSlider().isVisible());
    EXPECT_TRUE(tab.removeKeystrokesButton().isVisible());
    // An empty recording counts as none.
    fixture.changeProject([](Project& project) { project.keystrokeRecording = KeystrokeRecording {}; });
    EXPECT_FALSE(tab.keystrokesGroup().isVisible());
}

TEST_F(InspectorTest, APointerTheDesktopDrewIntoTheMovieIsSaidToBePartOfThePicture)
{
    struct Case {
        const char* name;
        bool embedded;
        const char* detail;
    };
    const std::vector<Case> cases {
        { "a recording without a cursor track: record with tracking", false, "Record a screen capture with cursor tracking to see cursor styling." },
        { "a pointer drawn in by the desktop: nothing to style, click or follow", true,
            "This recording\u2019s pointer is part of the picture: cursor styling, click effects and follow-zoom are unavailable for it." },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        Tab fixture([&](Project& project) {
            project.cursorRecording.reset();
            project.cursorEmbeddedInVideo = entry.embedded;
        });
        auto* detail = fixture.tab->findChild<QLabel*>("inspectorCursor_placeholderDetail");
        ASSERT_NE(detail, nullptr);
        EXPECT_TRUE(detail->isVisible());
        EXPECT_EQ(detail->text(), QString::fromUtf8(entry.detail));
        // The project's fact read again after a change, as after an undo.
        fixture.changeProject([&](Project& project) { project.cursorEmbeddedInVideo = !entry.embedded; });
        EXPECT_EQ(detail->text(), QString::fromUtf8(cases[entry.embedded ? 0 : 1].detail));
    }
}

QPushButton* confirmationButton(InspectorCursorTab& tab, const char* name)
{
    return tab.removeKeystrokesConfirmation() ? tab.removeKeystrokesConfirmation()->findChild<QPushButton*>(name) : nullptr;
}

TEST_F(InspectorTest, RemoveKeystrokesAsksFirstAndCancelChangesNothing)
{
    Tab fixture;
    auto& tab = *fixture.tab;
    EXPECT_FALSE(tab.isShowingRemoveKeystrokesConfirmation());
    QTest::mouseClick(&tab.removeKeystrokesButton(), Qt::LeftButton);
    fixture.settle();
    ASSERT_TRUE(tab.isShowingRemoveKeystrokesConfirmation());
    QMessageBox& box = *tab.removeKeystrokesConfirmation();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.text(), "Remove Keystrokes?");
    EXPECT_EQ(box.informativeText(), "The shortcuts recorded with this project will be deleted, not just hidden. New recordings still follow "
                                     "Automatically record shortcuts in Settings. You can undo this.");
    auto* remove = confirmationButton(tab, "inspectorCursor_removeKeystrokesConfirm");
    auto* cancel = confirmationButton(tab, "inspectorCursor_removeKeystrokesCancel");
    ASSERT_NE(remove, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(remove->text(), "Remove");
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(box.buttonRole(remove), QMessageBox::DestructiveRole);
    EXPECT_EQ(box.buttonRole(cancel), QMessageBox::RejectRole);
    EXPECT_EQ(box.escapeButton(), cancel);

    QTest::mouseClick(cancel, Qt::LeftButton);
    fixture.settle();
    EXPECT_FALSE(tab.isShowingRemoveKeystrokesConfirmation());
    EXPECT_EQ(fixture.editor.project->keystrokeRecording, keystrokes());
    EXPECT_TRUE(fixture.editor.project->keystrokeOverlayEnabled);
    EXPECT_FALSE(fixture.editor.canUndo());

    // Escape is Cancel too.
    QTest::mouseClick(&tab.removeKeystrokesButton(), Qt::LeftButton);
    fixture.settle();
    ASSERT_TRUE(tab.isShowingRemoveKeystrokesConfirmation());
    QTest::keyClick(tab.removeKeystrokesConfirmation(), Qt::Key_Escape);
    fixture.settle();
    EXPECT_FALSE(tab.isShowingRemoveKeystrokesConfirmation());
    EXPECT_EQ(fixture.editor.project->keystrokeRecording, keystrokes());
}

TEST_F(InspectorTest, RemoveDeletesTheKeystrokesAndOneUndoBringsBackTheRecordingAndTheSwitch)
{
    Tab fixture;
    auto& tab = *fixture.tab;
    QTest::mouseClick(&tab.removeKeystrokesButton(), Qt::LeftButton);
    fixture.settle();
    auto* remove = confirmationButton(tab, "inspectorCursor_removeKeystrokesConfirm");
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    fixture.settle();
    EXPECT_FALSE(tab.isShowingRemoveKeystrokesConfirmation());
    EXPECT_FALSE(fixture.editor.project->keystrokeRecording);
    EXPECT_FALSE(fixture.editor.project->keystrokeOverlayEnabled);
    EXPECT_EQ(fixture.filedUndoName(), "Remove Keystrokes");
    EXPECT_FALSE(tab.keystrokesGroup().isVisible());

    fixture.editor.performUndo();
    fixture.settle();
    EXPECT_EQ(fixture.editor.project->keystrokeRecording, keystrokes());
    EXPECT_TRUE(fixture.editor.project->keystrokeOverlayEnabled);
    EXPECT_TRUE(tab.keystrokesGroup().isVisible());
    EXPECT_FALSE(fixture.editor.canUndo()) << "one step";
}

TEST_F(InspectorTest, TheInteractionTabAsScreenshots)
{
    {
        Tab fixture;
        saveInspectorScreenshot(fixture.window, "interaction-tab");
    }
    {
        Tab fixture([](Project& project) {
            project.cursorRecording.reset();
            project.keystrokeOverlayEnabled = false;
        });
        saveInspectorScreenshot(fixture.window, "interaction-tab-without-cursor-data");
    }
}

}
