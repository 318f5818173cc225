#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/screenshot/tests/TextRecognitionTestSupport.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "app/ui/editor/annotations/AnnotationMotionControl.h"
#include "app/ui/editor/annotations/AnnotationStyleControls.h"
#include "app/ui/editor/annotations/AnnotationToolbar.h"
#include "app/ui/editor/annotations/DrawBarSeparator.h"
#include "app/ui/editor/annotations/FirstFitLayout.h"
#include "app/ui/editor/annotations/ScreenshotCropBar.h"
#include "app/ui/editor/annotations/ScreenshotDrawToolbar.h"
#include "app/ui/editor/annotations/ScreenshotMosaicToolControl.h"
#include "app/ui/editor/annotations/ScreenshotOCRToolbar.h"
#include "app/ui/editor/annotations/ScreenshotShapeToolControl.h"
#include "app/ui/kit/DesignSystem/Components/CropRatioPresetMenu.h"
#include "app/ui/kit/DesignSystem/Components/CropRatioPresetMenuRow.h"
#include "app/ui/kit/DesignSystem/Components/DrawToolIconButton.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarPrimaryButton.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSlider.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"
#include "tests/support/ScreenshotFolder.h"

#include <QLayout>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace kestrovane::drawingBarsTests {
namespace {

using namespace kestrovane::test;
using Popover = AnnotationToolbarPopovers::Popover;

void settle()
{
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
}

void savePicture(QWidget& widget, const std::string& name)
{
    const auto folder = screenshotFolder();
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(widget.grab().toImage().save(QString::fromStdString((folder / ("drawingBars_" + name + ".png")).string())));
}

// The row's items as their identifiers, "|" for a separator, in the order shown.
std::vector<std::string> itemsOf(const AnnotationToolbar::Row& row)
{
    std::vector<std::string> items;
    auto* layout = row.widget->layout();
    for (int index = 0; index < layout->count(); ++index) {
        QWidget* item = layout->itemAt(index)->widget();
        if (!item)
            continue;
        if (dynamic_cast<DrawBarSeparator*>(item))
            items.push_back("|");
        else if (auto* shapes = dynamic_cast<ScreenshotShapeToolControl*>(item))
            items.push_back("shapes:" + shapes->button().mainHalf().objectName().toStdString());
        else if (auto* mosaic = dynamic_cast<ScreenshotMosaicToolControl*>(item))
            items.push_back("mosaic:" + mosaic->button().mainHalf().objectName().toStdString());
        else if (dynamic_cast<AnnotationStyleControls*>(item))
            items.push_back("style");
        else
            items.push_back(item->objectName().toStdString());
    }
    return items;
}

// The records the editor keeps, and the clock the window reads key presses on.
struct PopoverRecords {
    ManualClock clock;
    bool isPresented = false;
    double dismissedAt = -std::numeric_limits<double>::infinity();
    AnnotationToolbarPopovers popovers { isPresented, dismissedAt, [this] { return clock.monotonicNow(); } };
};

TEST(AnnotationToolbarPopovers, ChangesCloseThePopoversTheyConcern)
{
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    const std::vector<Popover> all { Popover::shape, Popover::mosaic, Popover::mosaicSize, Popover::color, Popover::size, Popover::motion };
    struct Case {
        const char* name;
        std::vector<Popover> open;
        AnnotationToolbarPopovers::Watched start;
        AnnotationToolbarPopovers::Watched then;
        std::vector<Popover> stillOpen;
    };
    // The colour and size popovers belong to the first annotation.
    const std::vector<Case> cases {
        { "a tool switch closes all six", { Popover::shape, Popover::mosaic, Popover::mosaicSize, Popover::size }, { DrawTool::arrow, first, {} },
            { DrawTool::select, first, {} }, {} },
        { "selecting the popover's own annotation keeps them", { Popover::color, Popover::mosaicSize }, { DrawTool::arrow, second, {} },
            { DrawTool::arrow, first, {} }, { Popover::color, Popover::mosaicSize } },
        { "another annotation closes style and motion", { Popover::color, Popover::shape }, { DrawTool::arrow, first, {} },
            { DrawTool::arrow, second, {} }, { Popover::shape } },
        { "a new chip selection closes style and motion", { Popover::motion, Popover::mosaic }, { DrawTool::arrow, first, {} },
            { DrawTool::arrow, first, { second } }, { Popover::mosaic } },
        { "nothing changed keeps everything", { Popover::size, Popover::shape }, { DrawTool::arrow, first, {} }, { DrawTool::arrow, first, {} },
            { Popover::size, Popover::shape } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PopoverRecords records;
        auto& popovers = records.popovers;
        popovers.setPropertyAnnotationID(first);
        // The first sight only records: nothing closes on appearing.
        popovers.follow(testCase.then);
        popovers.follow(testCase.then);
        popovers.follow(testCase.start);
        for (const Popover which : testCase.open)
            popovers.set(which, true);
        popovers.follow(testCase.then);
        for (const Popover which : all) {
            const bool expected = std::find(testCase.stillOpen.begin(), testCase.stillOpen.end(), which) != testCase.stillOpen.end();
            EXPECT_EQ(popovers.isOpen(which), expected) << static_cast<int>(which);
        }
    }
}

TEST(AnnotationToolbarPopovers, MotionNeverStaysOpenBesideColourOrSize)
{
    PopoverRecords records;
    auto& popovers = records.popovers;
    popovers.set(Popover::color, true);
    popovers.set(Popover::motion, true);
    EXPECT_FALSE(popovers.isOpen(Popover::color));
    EXPECT_TRUE(popovers.isOpen(Popover::motion));
    popovers.set(Popover::size, true);
    EXPECT_FALSE(popovers.isOpen(Popover::motion));
    EXPECT_TRUE(popovers.isOpen(Popover::size));
    // Colour joining an open size popover is no new opening of the pair.
    popovers.set(Popover::color, true);
    EXPECT_TRUE(popovers.isOpen(Popover::size));
}

TEST(AnnotationToolbarPopovers, TheEditorOwnsAnEscapeOnlyJustAfterAPopoverClosed)
{
    VideoEditor video;
    auto& annotations = video->annotations();
    auto& clock = video.surroundings.clock;
    const auto now = [&clock] { return clock.monotonicNow(); };
    AnnotationToolbarPopovers popovers(annotations.isAnnotationControlPopoverPresented(), annotations.annotationControlPopoverDismissedAt(), now);
    // Shape, mosaic and mosaic size popovers are not reported.
    popovers.set(Popover::shape, true);
    EXPECT_FALSE(annotations.isAnnotationControlPopoverPresented());
    popovers.set(Popover::color, true);
    EXPECT_TRUE(annotations.isAnnotationControlPopoverPresented());
    EXPECT_TRUE(annotations.annotationControlsOwnKeyboardEvent(EditorAnnotations::spaceKeyCode, now()));
    clock.advance(5);
    popovers.set(Popover::color, false);
    EXPECT_FALSE(annotations.isAnnotationControlPopoverPresented());
    EXPECT_EQ(annotations.annotationControlPopoverDismissedAt(), now());

    struct Case {
        double after;
        bool owned;
    };
    for (const Case& testCase : { Case { 0.05, true }, Case { 0.19, true }, Case { 0.25, false }, Case { 3, false } }) {
        SCOPED_TRACE(testCase.after);
        EXPECT_EQ(annotations.annotationControlsOwnKeyboardEvent(EditorAnnotations::escapeKeyCode,
                      annotations.annotationControlPopoverDismissedAt() + testCase.after),
            testCase.owned);
    }
    popovers.set(Popover::motion, true);
    clock.advance(7);
    popovers.disappear();
    // The bar went with the motion popover open: that counts as its closing.
    EXPECT_FALSE(annotations.isAnnotationControlPopoverPresented());
    EXPECT_EQ(annotations.annotationControlPopoverDismissedAt(), now());
}

struct FirstFitLayoutTest : KitTest { };

TEST_F(FirstFitLayoutTest, ShowsTheFirstAlternativeThatFitsElseTheLast)
{
    QWidget host;
    QWidget* wide = new QWidget;
    wide->setFixedSize(300, 20);
    QWidget* compact = new QWidget;
    compact->setFixedSize(200, 20);
    QWidget* scrolling = new QWidget;
    scrolling->setMinimumSize(40, 20);
    std::vector<std::size_t> choices;
    auto* fit = new FirstFitLayout([&choices](std::size_t choice) { choices.push_back(choice); }, &host);
    fit->addAlternative(wide);
    fit->addAlternative(compact);
    fit->addAlternative(scrolling);
    EXPECT_EQ(fit->sizeHint().width(), 300);
    struct Case {
        int width;
        std::size_t chosen;
    };
    for (const Case& testCase : { Case { 400, 0 }, Case { 300, 0 }, Case { 299, 1 }, Case { 200, 1 }, Case { 120, 2 }, Case { 10, 2 } }) {
        SCOPED_TRACE(testCase.width);
        fit->setGeometry(QRect(0, 0, testCase.width, 30));
        EXPECT_EQ(fit->chosen(), testCase.chosen);
        EXPECT_EQ(wide->isVisibleTo(&host), testCase.chosen == 0);
        EXPECT_EQ(compact->isVisibleTo(&host), testCase.chosen == 1);
        EXPECT_EQ(scrolling->isVisibleTo(&host), testCase.chosen == 2);
    }
    EXPECT_EQ(choices, (std::vector<std::size_t> { 1, 2 }));
}

// Bars over a real editor, in a window that records the keys they pass on.
struct BarTest : SteppedKitTest {
    explicit BarTest(MediaKind kind, std::vector<Annotation> annotations = {})
        : video(std::move(annotations), { clipOver(0, 60) }, kind)
    {
        window.resize(1100, 300);
        showActive(window);
    }

    template<typename Bar>
    Bar& place(Bar* bar)
    {
        bar->move(20, 120);
        bar->show();
        settle();
        return *bar;
    }

    VideoEditor video;
    KeyRecorder window;
};

struct ToolbarCompositionTest : KitTest { };

TEST_F(ToolbarCompositionTest, TheRowHoldsTheItemsOfTheMediaToolAndSelection)
{
    const std::vector<Clip> clips { clipOver(0, 60) };
    Annotation timedArrow = shownDuring(arrowAnnotation(), 1, 4, clips);
    Annotation timedMosaic = shownDuring(mosaicAnnotation(), 2, 5, clips);
    Annotation screenshotArrow = arrowAnnotation();
    const std::vector<std::string> tools { "|", "screenshotDraw_tool_freehand", "screenshotDraw_tool_arrow", "shapes:screenshotDraw_shapeButton", "|",
        "screenshotDraw_tool_text", "screenshotDraw_tool_number", "|", "mosaic:screenshotDraw_tool_mosaic" };
    const auto screenshotRow = [&](std::vector<std::string> tail) {
        std::vector<std::string> items { "screenshotDraw_tool_select", "|", "screenshotDraw_tool_crop" };
        items.insert(items.end(), tools.begin(), tools.end());
        items.insert(items.end(), tail.begin(), tail.end());
        return items;
    };
    const auto videoRow = [&](std::vector<std::string> tail) {
        std::vector<std::string> items { "videoAnnotationTool_select", "|", "videoAnnotationTool_freehand", "videoAnnotationTool_arrow",
            "shapes:screenshotDraw_shapeButton", "|", "videoAnnotationTool_text", "videoAnnotationTool_number", "|",
            "mosaic:screenshotDraw_tool_mosaic" };
        items.insert(items.end(), tail.begin(), tail.end());
        return items;
    };
    struct Case {
        const char* name;
        MediaKind kind;
        std::vector<Annotation> annotations;
        std::optional<DrawTool> tool;
        bool selectFirst;
        bool chipOfFirst;
        std::vector<std::string> expected;
        std::string deleteLabel;
    };
    const std::vector<Case> cases {
        { "a screenshot with no tool and nothing selected", MediaKind::screenshot, {}, std::nullopt, false, false, screenshotRow({}), "" },
        { "a video has no crop and its identifiers change", MediaKind::video, {}, std::nullopt, false, false, videoRow({}), "" },
        { "select in a video with a timed arrow: motion, no style, no delete", MediaKind::video, { timedArrow }, DrawTool::select, false, false,
            videoRow({ "|", "videoAnnotation_motion", "|", "annotationToolbar_done" }), "" },
        { "the mosaic tool: its size button and only Done", MediaKind::screenshot, {}, DrawTool::mosaic, false, false,
            screenshotRow({ "screenshotDraw_mosaicSizeButton", "|", "annotationToolbar_done" }), "" },
        { "a spotlight with nothing selected: Done without style", MediaKind::screenshot, {}, DrawTool::highlight, false, false,
            screenshotRow({ "|", "annotationToolbar_done" }), "" },
        { "an arrow selected in a screenshot: style and one delete", MediaKind::screenshot, { screenshotArrow }, DrawTool::select, true, false,
            screenshotRow({ "|", "style", "videoAnnotation_delete", "|", "annotationToolbar_done" }), "Delete Annotation" },
        { "a chip of mosaics only: size button, style, no motion, delete all", MediaKind::video, { timedMosaic }, DrawTool::select, false, true,
            videoRow({ "screenshotDraw_mosaicSizeButton", "|", "style", "videoAnnotation_delete", "|", "annotationToolbar_done" }),
            "Delete Annotations" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoEditor video(testCase.annotations, clips, testCase.kind);
        if (testCase.tool)
            video->annotations().activateAnnotationTool(*testCase.tool);
        if (testCase.selectFirst)
            video->annotations().selectedAnnotationId().set(video->project->annotations.front().id);
        if (testCase.chipOfFirst)
            video->annotations().selectedVideoAnnotationChipMemberIDs().set({ video->project->annotations.front().id });
        AnnotationToolbar toolbar(*video);
        toolbar.resize(toolbar.sizeHint());
        toolbar.show();
        settle();
        EXPECT_EQ(toolbar.form(), AnnotationToolbar::Form::wide);
        EXPECT_EQ(itemsOf(toolbar.row(AnnotationToolbar::Form::wide)), testCase.expected);
        const auto* remove = toolbar.shownRow().deleteButton;
        EXPECT_EQ(remove ? remove->accessibleName().toStdString() : "", testCase.deleteLabel);
        if (testCase.chipOfFirst) {
            QTest::mouseClick(const_cast<DrawToolIconButton*>(remove), Qt::LeftButton);
            EXPECT_TRUE(video->project->annotations.empty());
            EXPECT_EQ(video->undoActionName(), "Delete Annotation");
        }
    }
}

struct ScreenshotBarTest : BarTest {
    ScreenshotBarTest()
        : BarTest(MediaKind::screenshot, { arrowAnnotation() })
    {
    }
};

TEST_F(ScreenshotBarTest, TheToolButtonsSpeakTheirToolAndTheRowFitsWideCompactOrScrolling)
{
    video->annotations().activateAnnotationTool(DrawTool::arrow);
    auto& toolbar = place(new AnnotationToolbar(*video, &window));
    const auto& row = toolbar.shownRow();
    ASSERT_GE(row.tools.size(), 4u);
    const auto& [tool, arrow] = row.tools[3];
    EXPECT_EQ(tool, DrawTool::arrow);
    EXPECT_EQ(arrow->accessibleName(), "Arrow");
    EXPECT_EQ(arrow->accessibleDescription(), "On");
    EXPECT_EQ(row.tools[0].second->accessibleDescription(), "Off");
    EXPECT_EQ(arrow->tooltip().text(), "Arrow (A)");
    EXPECT_EQ(arrow->width(), 36);
    EXPECT_EQ(toolbar.objectName(), "annotationToolbar_root");

    const int wide = toolbar.row(AnnotationToolbar::Form::wide).widget->sizeHint().width();
    const int compact = toolbar.row(AnnotationToolbar::Form::compact).widget->sizeHint().width();
    EXPECT_LT(compact, wide);
    struct Case {
        int width;
        AnnotationToolbar::Form form;
    };
    for (const Case& testCase : { Case { wide + 16, AnnotationToolbar::Form::wide }, Case { wide + 15, AnnotationToolbar::Form::compact },
             Case { compact + 16, AnnotationToolbar::Form::compact }, Case { compact, AnnotationToolbar::Form::scrolling } }) {
        SCOPED_TRACE(testCase.width);
        toolbar.resize(testCase.width, toolbar.sizeHint().height());
        settle();
        EXPECT_EQ(toolbar.form(), testCase.form);
        EXPECT_TRUE(toolbar.shownRow().widget->isVisible());
        EXPECT_EQ(toolbar.shownRow().tools[3].second->width(), testCase.form == AnnotationToolbar::Form::wide ? 36 : 32);
        savePicture(toolbar, "annotationToolbar_" + std::to_string(static_cast<int>(testCase.form)));
    }
    auto* scroll = toolbar.findChild<QScrollArea*>("annotationToolbar_scroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(ScreenshotBarTest, OnlyTheShownRowOpensAPopoverAndATheToolSwitchClosesIt)
{
    video->annotations().activateAnnotationTool(DrawTool::arrow);
    auto& toolbar = place(new AnnotationToolbar(*video, &window));
    auto* style = toolbar.shownRow().style;
    ASSERT_NE(style, nullptr);
    QTest::mouseClick(&style->colorButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(toolbar.popovers().isOpen(Popover::color));
    EXPECT_TRUE(video->annotations().isAnnotationControlPopoverPresented());
    EXPECT_NE(style->colorPopover(), nullptr);
    EXPECT_EQ(toolbar.row(AnnotationToolbar::Form::compact).style->colorPopover(), nullptr);

    QTest::mouseClick(toolbar.shownRow().tools[0].second, Qt::LeftButton);
    settle();
    EXPECT_EQ(*video->activeDrawTool, DrawTool::select);
    EXPECT_FALSE(toolbar.popovers().isOpen(Popover::color));
    EXPECT_FALSE(video->annotations().isAnnotationControlPopoverPresented());
    EXPECT_EQ(video->annotations().annotationControlPopoverDismissedAt(), video.surroundings.clock.monotonicNow());
}

struct DrawingBarKeys : KitTest { };

TEST_F(DrawingBarKeys, SpaceActivatesOnlyInAScreenshotAndNeverTheChipDelete)
{
    struct Case {
        const char* name;
        MediaKind kind;
        const char* control;
        int key;
        bool activates;
    };
    const std::vector<Case> cases {
        { "a screenshot tool on Space", MediaKind::screenshot, "tool", Qt::Key_Space, true },
        { "a video tool on Space", MediaKind::video, "tool", Qt::Key_Space, false },
        { "a video tool on Return", MediaKind::video, "tool", Qt::Key_Return, true },
        { "screenshot Done on Space", MediaKind::screenshot, "done", Qt::Key_Space, true },
        { "video Done on Space", MediaKind::video, "done", Qt::Key_Space, false },
        { "video Done on Return", MediaKind::video, "done", Qt::Key_Return, true },
        { "the chip delete on Space", MediaKind::video, "chipDelete", Qt::Key_Space, false },
        { "the chip delete on Return", MediaKind::video, "chipDelete", Qt::Key_Return, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::vector<Clip> clips { clipOver(0, 60) };
        VideoEditor video({ shownDuring(arrowAnnotation(), 1, 4, clips) }, clips, testCase.kind);
        video->annotations().activateAnnotationTool(DrawTool::text);
        if (std::string(testCase.control) == "chipDelete")
            video->annotations().selectedVideoAnnotationChipMemberIDs().set({ video->project->annotations.front().id });
        KeyRecorder window;
        window.resize(1100, 200);
        showActive(window);
        auto* toolbar = new AnnotationToolbar(*video, &window);
        toolbar->show();
        settle();
        const auto& row = toolbar->shownRow();
        QWidget* control = std::string(testCase.control) == "tool" ? static_cast<QWidget*>(row.tools[0].second)
            : std::string(testCase.control) == "done"             ? static_cast<QWidget*>(row.done)
                                                                    : static_cast<QWidget*>(row.deleteButton);
        ASSERT_NE(control, nullptr);
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, static_cast<Qt::Key>(testCase.key));
        settle();
        bool activated = false;
        if (std::string(testCase.control) == "tool")
            activated = *video->activeDrawTool == DrawTool::select;
        else if (std::string(testCase.control) == "done")
            activated = !video->activeDrawTool->has_value();
        else
            activated = video->project->annotations.empty();
        EXPECT_EQ(activated, testCase.activates);
        EXPECT_EQ(window.keys.size(), testCase.activates ? 0u : 1u);
    }
}

struct TextBarTest : SteppedKitTest {
    TextBarTest()
    {
        lease.start([] {}).wait();
        editor = surroundings.openScreenshot();
        auto& recognition = editor->screenshot().textRecognition();
        recognition.recognizedTextLines().set({ textLine(0, "Hi <b>&amp;\x01", { 0.1, 0.1, 0.5, 0.1 }) });
        window.resize(500, 120);
        showActive(window);
        bar = new ScreenshotOCRToolbar(*editor, lease, &window);
        bar->move(20, 40);
        bar->show();
        settle();
    }
    void selectAll()
    {
        auto& recognition = editor->screenshot().textRecognition();
        recognition.selectRecognizedTextFragments(recognition.recognizedTextLines()->front().fragments);
        settle();
    }
    void passFeedback()
    {
        surroundings.clock.advance(2.1);
        surroundings.executor.runUntilIdle();
        settle();
    }

    RecoveryStorageFixture storage;
    SharedRecoveryProcessLease lease { storage.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    TextRecognitionSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;
    KeyRecorder window;
    ScreenshotOCRToolbar* bar = nullptr;
};

QColor darkSystemColor(DS::Colors::System color) { return DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(color)); }

TEST_F(TextBarTest, CopyShowsItsOutcomeForTheFeedbackPeriodAndNeverCallsAFailedWriteCopied)
{
    auto& copy = bar->copyButton();
    EXPECT_EQ(bar->statusTitle(), "Select text");
    EXPECT_FALSE(copy.isEnabled());
    EXPECT_EQ(bar->copyOpacity(), ScreenshotOCRToolbar::disabledOpacity);
    bar->copySelectedText();
    EXPECT_FALSE(editor->exports().copyFeedback()->has_value());
    savePicture(window, "textBar_nothingSelected");

    struct Case {
        const char* name;
        bool refusesWrite;
        std::string symbol;
        QColor colour;
        std::optional<std::string> feedback;
        std::vector<std::string> clipboard;
    };
    const std::vector<Case> cases {
        { "a copy", false, "checkmark", darkSystemColor(DS::Colors::System::green), "Copied!", { "Hi <b>&amp;\x01" } },
        { "a write the clipboard refused", true, "xmark", darkSystemColor(DS::Colors::System::red), "Couldn’t copy text", {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        surroundings.clipboard->contents.clear();
        surroundings.clipboard->refusesWrites = testCase.refusesWrite;
        selectAll();
        EXPECT_TRUE(copy.isEnabled());
        EXPECT_EQ(bar->copyOpacity(), 1.0);
        QTest::mouseClick(&copy, Qt::LeftButton);
        settle();
        EXPECT_EQ(*editor->exports().copyFeedback(), testCase.feedback);
        EXPECT_EQ(surroundings.clipboard->contents, testCase.clipboard);
        EXPECT_EQ(copy.symbol(), testCase.symbol);
        EXPECT_EQ(copy.foreground(), testCase.colour);
        EXPECT_FALSE(copy.isEnabled());
        EXPECT_EQ(bar->copyOpacity(), 1.0);
        savePicture(window, std::string("textBar_") + (testCase.refusesWrite ? "failed" : "copied"));
        passFeedback();
        EXPECT_EQ(copy.symbol(), "doc.on.doc");
        EXPECT_TRUE(copy.isEnabled());
    }
}

TEST_F(TextBarTest, ALeaseThatIsNotReadyLeavesTheClipboardAndShowsItsReason)
{
    RecoveryStorageFixture other;
    SharedRecoveryProcessLease notStarted { other.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    auto* refusing = new ScreenshotOCRToolbar(*editor, notStarted, &window);
    settle();
    selectAll();
    refusing->copySelectedText();
    settle();
    EXPECT_TRUE(surroundings.clipboard->contents.empty());
    ASSERT_TRUE(editor->exports().copyFeedback()->has_value());
    EXPECT_NE(**editor->exports().copyFeedback(), "Copied!");
    EXPECT_EQ(refusing->copyButton().symbol(), "xmark");
}

TEST_F(TextBarTest, ThePillFollowsTheStateAndCancelLeavesEvenWhileReading)
{
    auto& recognition = editor->screenshot().textRecognition();
    editor->activeDrawTool.set(DrawTool::ocrText);
    recognition.recognizedTextLines().set({});
    recognition.refreshRecognizedText();
    settle();
    EXPECT_EQ(recognition.textRecognitionToolbarState(), TextRecognitionToolbarState::scanning);
    EXPECT_EQ(bar->statusTitle(), "Select text");
    EXPECT_TRUE(bar->loading().isVisibleTo(bar));
    EXPECT_FALSE(bar->copyButton().isVisibleTo(bar));
    EXPECT_EQ(bar->statusPill().objectName(), "screenshotDraw_ocrModeStatus");
    QTest::mouseClick(&bar->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(editor->activeDrawTool->has_value());
    EXPECT_EQ(bar->cancelButton().objectName(), "screenshotDraw_cancelOCR");
}

struct CropBarTest : BarTest {
    explicit CropBarTest(MediaKind kind = MediaKind::screenshot)
        : BarTest(kind)
    {
        video->activeDrawTool.set(DrawTool::crop);
    }
};

TEST_F(CropBarTest, TheRatioButtonNamesThePresetAndAChoiceKeepsCropMode)
{
    auto& bar = place(new ScreenshotCropBar(*video, &window));
    struct Case {
        std::optional<double> ratio;
        CropRatioPreset shown;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& testCase : { Case { std::nullopt, CropRatioPreset::free }, Case { 2.0, CropRatioPreset::free }, Case { nan, CropRatioPreset::free },
             Case { -1.5, CropRatioPreset::free }, Case { 1.0, CropRatioPreset::r1_1 }, Case { 4.0 / 3.0, CropRatioPreset::r4_3 },
             Case { 1.5, CropRatioPreset::r3_2 }, Case { 16.0 / 9.0, CropRatioPreset::r16_9 }, Case { 0.5625, CropRatioPreset::r9_16 },
             Case { 0.75, CropRatioPreset::r3_4 } }) {
        SCOPED_TRACE(testCase.ratio ? *testCase.ratio : -99);
        EXPECT_EQ(shownCropRatioPreset(testCase.ratio), testCase.shown);
    }
    video->crop().cropAspectRatio().set(2.0);
    settle();
    EXPECT_EQ(bar.ratioButton().accessibleDescription(), "Freeform");
    EXPECT_EQ(bar.ratioButton().objectName(), "screenshotDraw_cropRatioButton");
    QTest::mouseClick(&bar.ratioButton(), Qt::LeftButton);
    ASSERT_NE(bar.ratioMenu(), nullptr);
    EXPECT_EQ(bar.ratioMenu()->selection(), CropRatioPreset::free);
    savePicture(window, "cropBar_ratioMenu");
    QTest::mouseClick(bar.ratioMenu()->rows()[4], Qt::LeftButton);
    settle();
    EXPECT_FALSE(bar.showsRatioMenu());
    EXPECT_EQ(bar.ratioPopover(), nullptr);
    EXPECT_EQ(*video->crop().cropAspectRatio(), 16.0 / 9.0);
    EXPECT_EQ(bar.ratioButton().accessibleDescription(), "16:9");
    EXPECT_EQ(*video->activeDrawTool, DrawTool::crop);

    QTest::mouseClick(&bar.ratioButton(), Qt::LeftButton);
    QTest::mouseClick(bar.ratioMenu()->rows()[0], Qt::LeftButton);
    settle();
    EXPECT_FALSE(video->crop().cropAspectRatio()->has_value());
}

TEST_F(CropBarTest, ApplyShowsOnlyWithARectangleAndLeavesCropMode)
{
    video->activeDrawTool.set(DrawTool::ellipse);
    video->activeDrawTool.set(DrawTool::crop);
    auto& bar = place(new ScreenshotCropBar(*video, &window));
    ASSERT_NE(bar.applyButton(), nullptr);
    EXPECT_FALSE(bar.applyButton()->isVisibleTo(&bar));
    EXPECT_NE(bar.findChild<QWidget*>("screenshotDraw_rotateRight"), nullptr);
    EXPECT_NE(bar.findChild<QWidget*>("screenshotDraw_flipVertical"), nullptr);
    video->crop().cropRect().set(Rect { 0.1, 0.1, 0.5, 0.5 });
    settle();
    EXPECT_TRUE(bar.applyButton()->isVisibleTo(&bar));
    EXPECT_EQ(bar.applyButton()->objectName(), "screenshotDraw_applyCrop");
    savePicture(window, "cropBar_withApply");
    QTest::mouseClick(bar.applyButton(), Qt::LeftButton);
    EXPECT_FALSE(video->activeDrawTool->has_value());
    EXPECT_EQ(video->toolDefaults().lastShapeTool(), DrawTool::ellipse);
}

struct VideoCropBarTest : CropBarTest {
    VideoCropBarTest()
        : CropBarTest(MediaKind::video)
    {
    }
};

TEST_F(VideoCropBarTest, TheVideoFormHasNoRotateOrFlipAndItsOwnIdentifiers)
{
    auto& bar = place(new ScreenshotCropBar(*video, &window));
    EXPECT_EQ(bar.cancelButton().objectName(), "videoCrop_cancel");
    EXPECT_EQ(bar.ratioButton().objectName(), "videoCrop_ratioButton");
    EXPECT_EQ(bar.findChild<QWidget*>("screenshotDraw_rotateRight"), nullptr);
    EXPECT_EQ(bar.findChild<QWidget*>("screenshotDraw_flipHorizontal"), nullptr);
    QTest::mouseClick(&bar.ratioButton(), Qt::LeftButton);
    ASSERT_NE(bar.ratioMenu(), nullptr);
    EXPECT_EQ(bar.ratioMenu()->rows()[1]->objectName(), "videoCrop_ratio_1:1");
}

TEST_F(ScreenshotBarTest, TheDrawingToolbarShowsTheBarOfTheToolAndBuildsItAnew)
{
    RecoveryStorageFixture storage;
    SharedRecoveryProcessLease lease { storage.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    auto& toolbar = place(new ScreenshotDrawToolbar(video.editor, lease, &window));
    ASSERT_NE(toolbar.annotationToolbar(), nullptr);
    toolbar.annotationToolbar()->popovers().set(Popover::shape, true);
    struct Case {
        std::optional<DrawTool> tool;
        ScreenshotDrawToolbar::Bar bar;
    };
    for (const Case& testCase : { Case { DrawTool::crop, ScreenshotDrawToolbar::Bar::crop }, Case { DrawTool::ocrText, ScreenshotDrawToolbar::Bar::text },
             Case { DrawTool::arrow, ScreenshotDrawToolbar::Bar::annotations } }) {
        video->activeDrawTool.set(testCase.tool);
        settle();
        EXPECT_EQ(toolbar.bar(), testCase.bar);
        EXPECT_EQ(toolbar.cropBar() != nullptr, testCase.bar == ScreenshotDrawToolbar::Bar::crop);
        EXPECT_EQ(toolbar.textBar() != nullptr, testCase.bar == ScreenshotDrawToolbar::Bar::text);
    }
    EXPECT_FALSE(toolbar.annotationToolbar()->popovers().isOpen(Popover::shape));
    EXPECT_EQ(toolbar.textBar(), nullptr);
}

TEST_F(ScreenshotBarTest, TheMosaicSizeShowsAnOutOfRangeSizeClampedWithoutWritingIt)
{
    video->annotations().activateAnnotationTool(DrawTool::mosaic);
    video->annotations().mosaicBlockSize().set(100);
    auto& toolbar = place(new AnnotationToolbar(*video, &window));
    auto* button = toolbar.shownRow().mosaicSize;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), "Mosaic Size");
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_TRUE(toolbar.popovers().isOpen(Popover::mosaicSize));
    // Not a style popover: the editor's Escape stays its own.
    EXPECT_FALSE(video->annotations().isAnnotationControlPopoverPresented());
    auto* slider = window.findChild<LiquidCompactSlider*>("screenshotDraw_mosaicSizeSlider");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(slider->model().fraction(slider->value()), 1.0);
    EXPECT_EQ(*video->annotations().mosaicBlockSize(), 100);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_FALSE(toolbar.popovers().isOpen(Popover::mosaicSize));
    EXPECT_EQ(toolbar.shownRow().mosaicSizePopover, nullptr);
}

TEST_F(ScreenshotBarTest, EachBarsOwnButtonLeavesItsModeBackToTheToolRow)
{
    RecoveryStorageFixture storage;
    SharedRecoveryProcessLease lease { storage.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    auto& toolbar = place(new ScreenshotDrawToolbar(video.editor, lease, &window));
    video->activeDrawTool.set(DrawTool::ocrText);
    settle();
    ASSERT_NE(toolbar.textBar(), nullptr);
    QTest::mouseClick(&toolbar.textBar()->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(toolbar.bar(), ScreenshotDrawToolbar::Bar::annotations);
    QTest::mouseClick(toolbar.annotationToolbar()->shownRow().tools[1].second, Qt::LeftButton);
    settle();
    ASSERT_NE(toolbar.cropBar(), nullptr);
    QTest::mouseClick(&toolbar.cropBar()->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(toolbar.bar(), ScreenshotDrawToolbar::Bar::annotations);
    EXPECT_FALSE(video->activeDrawTool->has_value());
}

}
}
