#include "app/editor/look/EditorLook.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/ui/editor/layout/ModernEditorLayout.h"
#include "app/ui/editor/layout/tests/EditorLayoutTestSupport.h"

#include "app/editor/timeline/ClipTimelineLayout.h"
#include "app/ui/editor/timeline/TimelineZoomControls.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/DesignSystem/Components/PlaybackBarIconButton.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/tests/WidgetEvents.h"

#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::PlaybackControlsTests {

using namespace kestrovane::test;

using PlaybackBarTest = EditorLayoutTest;

PlaybackBarIconButton& barButton(const ModernEditorLayout& layout, const char* identifier)
{
    return namedChild<PlaybackBarIconButton>(layout, identifier);
}

// A host shown in the application's dark appearance and settled, so the bar follows the editor.
struct ShownHost : LayoutHost {
    using LayoutHost::LayoutHost;

    ModernEditorLayout& shown()
    {
        KestrovaneAppearance::hostingView(layout.get());
        layout->show();
        EditorLayoutTest::settleLayout();
        return *layout;
    }
};

// The playhead's time on the edited timeline, then the whole edited length, never below a tenth; the
// playhead's time follows it and stays within the length.
TEST_F(PlaybackBarTest, TheReadoutShowsThePlayheadAndTheWholeEditedLength)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        const char* atStart;
        const char* atThirty;
    };
    const std::vector<Case> cases {
        { "empty timeline", {}, "00:00 / 00:00", "00:00 / 00:00" },
        { "a twentieth of a second", { clipOver(0, 0.05) }, "00:00 / 00:00", "00:00 / 00:00" },
        { "under an hour", { clipOver(0, 65.9) }, "00:00 / 01:05", "00:30 / 01:05" },
        { "over an hour", { clipOver(0, 3725) }, "00:00 / 1:02:05", "00:30 / 1:02:05" },
        { "at double speed", { clipOver(0, 120, 2) }, "00:00 / 01:00", "00:15 / 01:00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownHost host(c.clips);
        auto& layout = host.shown();
        auto& length = namedChild(layout, "editorPlayback_length");
        EXPECT_EQ(test::accessibleText(length, QAccessible::Name), "Time");
        EXPECT_EQ(test::accessibleText(length, QAccessible::Value), c.atStart);
        host.editor().playback().currentTime().set(30);
        settleLayout();
        EXPECT_EQ(test::accessibleText(length, QAccessible::Value), c.atThirty);
    }
}

TEST_F(PlaybackBarTest, TheTransportSitsInTheMiddleAndThePlayButtonFollowsPlayback)
{
    ShownHost host;
    auto& layout = host.shown();
    auto& bar = *layout.playbackBarRow();
    auto& play = barButton(layout, "editorPlayback_playPause");
    const QRect playFrame(play.mapTo(&bar, QPoint()), play.size());
    EXPECT_LE(std::abs(playFrame.center().x() - bar.rect().center().x()), 1);
    EXPECT_EQ(play.size(), QSize(32, 32));
    EXPECT_EQ(barButton(layout, "editorPlayback_seekStart").size(), QSize(28, 28));
    EXPECT_EQ(play.inputs().icon, "play.fill");
    EXPECT_EQ(play.inputs().tooltip, "Play");
    EXPECT_EQ(play.accessibilityTexts().label, "Play");
    EXPECT_EQ(play.accessibilityTexts().hint, "Toggle preview playback.");
    EXPECT_TRUE(saveScreenshot(layout, "playback-bar-paused.png"));

    host.editor().playback().isPlaying().set(true);
    settleLayout();
    EXPECT_EQ(play.inputs().icon, "pause.fill");
    EXPECT_EQ(play.inputs().tooltip, "Pause");
    EXPECT_EQ(play.accessibilityTexts().label, "Pause");
    EXPECT_TRUE(saveScreenshot(layout, "playback-bar-playing.png"));
    QTest::mouseClick(&play, Qt::LeftButton);
    EXPECT_FALSE(*host.editor().playback().isPlaying());
}

TEST_F(PlaybackBarTest, SeekingGoesToTheStartAndToTheEndOfATimelineAtAnotherSpeed)
{
    const std::vector<Clip> clips { clipOver(0, 30, 2), clipOver(30, 40, 0.5) };
    ShownHost host(clips);
    auto& layout = host.shown();
    QTest::mouseClick(&barButton(layout, "editorPlayback_seekEnd"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(*host.editor().playback().currentTime(), ClipTimelineLayout::compositionLength(clips));
    QTest::mouseClick(&barButton(layout, "editorPlayback_seekStart"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(*host.editor().playback().currentTime(), 0);
}

TEST_F(PlaybackBarTest, CropAndSplitShowTheirModesAndSplitEndsAnAnnotationEditFirst)
{
    ShownHost host;
    auto& layout = host.shown();
    auto& editor = host.editor();
    auto& crop = barButton(layout, "editorPlayback_crop");
    QTest::mouseClick(&crop, Qt::LeftButton);
    settleLayout();
    ASSERT_EQ(*editor.activeDrawTool, DrawTool::crop);
    EXPECT_TRUE(crop.inputs().isActive);
    EXPECT_EQ(crop.accessibilityTexts().value, "On");
    EXPECT_EQ(crop.inputs().tooltip, "Crop (C)");
    QTest::mouseClick(&crop, Qt::LeftButton);
    settleLayout();
    EXPECT_FALSE(crop.inputs().isActive);
    EXPECT_EQ(crop.accessibilityTexts().value, "Off");

    auto& split = barButton(layout, "editorPlayback_splitMode");
    const Uuid edited = Uuid::random();
    editor.annotations().videoAnnotationEditingID().set(edited);
    QTest::mouseClick(&split, Qt::LeftButton);
    settleLayout();
    EXPECT_TRUE(*editor.timeline().isSplitModeEnabled());
    EXPECT_EQ(*editor.annotations().videoAnnotationEditingID(), std::nullopt);
    EXPECT_TRUE(split.inputs().isActive);
    EXPECT_EQ(split.accessibilityTexts().value, "On");
    EXPECT_EQ(split.accessibilityTexts().hint, "When split mode is on, click the timeline to split.");
    // Turning it off leaves an annotation edit alone.
    editor.annotations().videoAnnotationEditingID().set(edited);
    QTest::mouseClick(&split, Qt::LeftButton);
    settleLayout();
    EXPECT_FALSE(*editor.timeline().isSplitModeEnabled());
    EXPECT_EQ(*editor.annotations().videoAnnotationEditingID(), edited);
}

TEST_F(PlaybackBarTest, TheAnnotationButtonTogglesTheAnnotationMode)
{
    ShownHost host;
    auto& layout = host.shown();
    auto& annotation = barButton(layout, "editorPlayback_annotation");
    EXPECT_EQ(annotation.inputs().icon, "pencil.and.scribble");
    EXPECT_EQ(annotation.inputs().tooltip, "Annotations");
    EXPECT_EQ(annotation.accessibilityTexts().value, "Off");
    QTest::mouseClick(&annotation, Qt::LeftButton);
    settleLayout();
    ASSERT_TRUE(host.editor().annotations().isVideoAnnotationModeActive());
    EXPECT_TRUE(annotation.inputs().isActive);
    EXPECT_EQ(annotation.accessibilityTexts().label, "Annotations");
    EXPECT_EQ(annotation.accessibilityTexts().value, "On");
    EXPECT_EQ(test::accessibleText(annotation, QAccessible::Name), "Annotations");
    EXPECT_EQ(test::accessibleText(annotation, QAccessible::Value), "On");
    // At rest it shows the secondary label colour of the dark appearance, whatever the system's.
    EXPECT_EQ(annotation.inputs().restForeground, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::secondaryLabel)));

    // Space plays and pauses; the mode stays.
    annotation.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&annotation, Qt::Key_Space);
    settleLayout();
    EXPECT_TRUE(*host.editor().playback().isPlaying());
    EXPECT_TRUE(host.editor().annotations().isVideoAnnotationModeActive());
    EXPECT_EQ(test::accessibleText(annotation, QAccessible::Value), "On");
    host.editor().playback().isPlaying().set(false);
    QTest::mouseClick(&annotation, Qt::LeftButton);
    settleLayout();
    EXPECT_EQ(test::accessibleText(annotation, QAccessible::Value), "Off");
}

TEST_F(PlaybackBarTest, TheVolumeSymbolAndTextFollowTheThresholdsAndRoundHalvesAway)
{
    struct Case {
        double volume;
        const char* symbol;
        const char* text;
    };
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { 0, "speaker.slash", "0%" },
        { 0.004, "speaker.wave.1", "0%" },
        { 0.005, "speaker.wave.1", "1%" },
        { 0.125, "speaker.wave.1", "13%" },
        { 0.335, "speaker.wave.1", "34%" },
        { 0.34, "speaker.wave.2", "34%" },
        { 0.5, "speaker.wave.2", "50%" },
        { 0.665, "speaker.wave.2", "67%" },
        { 0.67, "speaker.wave.3", "67%" },
        { 1, "speaker.wave.3", "100%" },
        { -0.5, "speaker.slash", "0%" },
        { 1.7, "speaker.wave.3", "100%" },
        { notANumber, "speaker.slash", "0%" },
        { infinity, "speaker.wave.3", "100%" },
        { -infinity, "speaker.slash", "0%" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(ModernEditorLayout::volumeSymbol(c.volume), c.symbol);
        EXPECT_EQ(ModernEditorLayout::volumeValueText(c.volume), c.text);
    }

    ShownHost host;
    host.editor().hasAudioTrack.set(true);
    host.editor().look().setVolume(0.125);
    settleLayout();
    auto& volume = barButton(*host.layout, "output_volumeButton");
    EXPECT_EQ(volume.inputs().icon, "speaker.wave.1");
    EXPECT_EQ(volume.accessibilityTexts().value, "13%");
    EXPECT_EQ(volume.accessibilityTexts().hint, "Open the volume slider.");
}

TEST_F(PlaybackBarTest, WithoutSoundThereIsNoVolumeButtonAndTheToolsCloseUpToTheDivider)
{
    ShownHost host;
    auto& layout = host.shown();
    EXPECT_EQ(layout.findChild<QWidget*>("output_volumeButton"), nullptr);
    auto& annotation = barButton(layout, "editorPlayback_annotation");
    auto& divider = namedChild(layout, "editorPlayback_divider");
    const auto rightOf = [&](QWidget& widget) { return widget.mapTo(&layout, QPoint(widget.width(), 0)).x(); };
    const auto leftOf = [&](QWidget& widget) { return widget.mapTo(&layout, QPoint()).x(); };
    EXPECT_EQ(rightOf(annotation) + 4, leftOf(divider));
    EXPECT_TRUE(saveScreenshot(layout, "playback-bar-without-sound.png"));

    host.editor().hasAudioTrack.set(true);
    settleLayout();
    auto& volume = barButton(layout, "output_volumeButton");
    EXPECT_EQ(rightOf(annotation) + 4, leftOf(volume));
    EXPECT_EQ(rightOf(volume) + 4, leftOf(divider));
    // The bar's trailing edge stays where it was.
    EXPECT_EQ(rightOf(namedChild(layout, "editorPlayback_timelineZoom")) + 12, rightOf(*layout.playbackBarRow()));

    host.editor().hasAudioTrack.set(false);
    settleLayout();
    EXPECT_EQ(layout.findChild<QWidget*>("output_volumeButton"), nullptr);
}

TEST_F(PlaybackBarTest, TheVolumePopoverOpensAboveTheButtonAndADragFilesOneVolumeStep)
{
    ShownHost host;
    auto& editor = host.editor();
    editor.hasAudioTrack.set(true);
    auto& layout = host.shown();
    auto& volume = barButton(layout, "output_volumeButton");
    QTest::mouseClick(&volume, Qt::LeftButton);
    settleLayout();
    ASSERT_TRUE(layout.showVolumePopover());
    EXPECT_TRUE(volume.inputs().isActive);
    EXPECT_TRUE(volume.inputs().isTooltipSuppressed);
    auto* popover = layout.window()->findChild<DSPopover*>("popover");
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->edge(), DSPopover::Edge::top);
    EXPECT_EQ(popover->width(), 240);
    EXPECT_EQ(popover->geometry().bottom() + 1, volume.mapTo(layout.window(), QPoint()).y() - static_cast<int>(DSPopover::gap));
    auto& slider = namedChild<LiquidPillSlider>(*popover, "output_volumeSlider");
    EXPECT_EQ(slider.width(), 220);
    EXPECT_EQ(slider.mapTo(popover->content(), QPoint()), QPoint(10, 10));
    EXPECT_EQ(slider.formattedValue(), "100%");
    EXPECT_TRUE(saveScreenshot(*layout.window(), "playback-bar-volume-popover.png"));

    // A drag from a quarter to the middle: every change lands, one undo step for the burst.
    const auto at = [&](double fraction) { return QPointF(slider.width() * fraction, slider.height() / 2.0); };
    const auto send = [&](QEvent::Type type, double fraction) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at(fraction), slider.mapToGlobal(at(fraction)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            buttons, Qt::NoModifier);
        QApplication::sendEvent(&slider, &event);
    };
    send(QEvent::MouseButtonPress, 0.25);
    const double first = editor.project->volume;
    send(QEvent::MouseMove, 0.4);
    send(QEvent::MouseMove, 0.5);
    send(QEvent::MouseButtonRelease, 0.5);
    EXPECT_LT(first, 1);
    EXPECT_LT(editor.project->volume, 0.6);
    EXPECT_GT(editor.project->volume, first);
    host.video.advance(5);
    settleLayout();
    EXPECT_EQ(editor.undoManager().undoActionName(), "Volume");
    EXPECT_EQ(volume.accessibilityTexts().value, QString::fromStdString(ModernEditorLayout::volumeValueText(editor.project->volume)));
    editor.performUndo();
    EXPECT_DOUBLE_EQ(editor.project->volume, 1);
    EXPECT_FALSE(editor.canUndo());

    // Escape dismisses it, and the flag follows.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&slider, &escape);
    settleLayout();
    EXPECT_FALSE(layout.showVolumePopover());
    EXPECT_FALSE(volume.inputs().isActive);
    EXPECT_EQ(layout.window()->findChild<DSPopover*>("popover"), nullptr);
}

TEST_F(PlaybackBarTest, TheZoomStripGetsTheLayoutsZoomWithinOneToFourAndAsksTheLayoutToZoom)
{
    ShownHost host;
    auto& layout = host.shown();
    auto& strip = namedChild<TimelineZoomControls>(layout, "editorPlayback_timelineZoom");
    for (const auto& [held, shown] : std::vector<std::pair<double, double>> {
             { 7, 4 }, { 0.2, 1 }, { 2.5, 2.5 }, { std::numeric_limits<double>::quiet_NaN(), 1 }, { std::numeric_limits<double>::infinity(), 4 } }) {
        SCOPED_TRACE(held);
        layout.timelineBindings().setZoomScale(held);
        EXPECT_DOUBLE_EQ(strip.zoomScale(), shown);
    }
    layout.timelineBindings().setZoomScale(1);
    QTest::mouseClick(strip.zoomInButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(layout.timelineZoomScale(), 1.15);
}

TEST_F(PlaybackBarTest, OnAnyFocusedButtonSpaceTogglesPlaybackAndReturnPressesTheButton)
{
    ShownHost host;
    auto& editor = host.editor();
    editor.hasAudioTrack.set(true);
    auto& layout = host.shown();
    for (const char* identifier : { "editorPlayback_seekStart", "editorPlayback_playPause", "editorPlayback_seekEnd", "editorPlayback_crop",
             "editorPlayback_splitMode", "editorPlayback_annotation", "output_volumeButton" }) {
        SCOPED_TRACE(identifier);
        auto& button = barButton(layout, identifier);
        button.setFocus(Qt::TabFocusReason);
        editor.playback().isPlaying().set(true);
        QTest::keyClick(&button, Qt::Key_Space);
        EXPECT_FALSE(*editor.playback().isPlaying());
    }
    auto& crop = barButton(layout, "editorPlayback_crop");
    crop.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&crop, Qt::Key_Return);
    EXPECT_EQ(*editor.activeDrawTool, DrawTool::crop);
}

TEST_F(PlaybackBarTest, TabWalksTheBarsControlsInARow)
{
    ShownHost host;
    host.editor().hasAudioTrack.set(true);
    auto& layout = host.shown();
    std::vector<std::string> order;
    QWidget* widget = &barButton(layout, "editorPlayback_seekStart");
    for (int step = 0; step < 8; ++step) {
        order.push_back(widget->objectName().toStdString());
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus)
            widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order, (std::vector<std::string> { "editorPlayback_seekStart", "editorPlayback_playPause", "editorPlayback_seekEnd",
                         "editorPlayback_crop", "editorPlayback_splitMode", "editorPlayback_annotation", "output_volumeButton",
                         "timelineZoom_zoomOut" }));
}

}
