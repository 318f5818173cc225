#include "app/ui/export/ExportView.h"

#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/RecordingExporters.h"
#include "app/ui/export/ExportSheetController.h"
#include "app/ui/export/ExportSheetGeometry.h"
#include "app/ui/kit/DesignSystem/Components/SheetContainer.h"
#include "app/ui/kit/DesignSystem/Components/SheetHeaderIconButton.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "app/ui/export/tests/ScriptedExportSavePanel.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/exports/ExportSizeMeasuring.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/ScreenshotFolder.h"
#include "tests/support/TemporaryDirectory.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/export/ExportPreviewBox.h"
#include "app/ui/export/ExportScreenshotThumbnail.h"
#include "app/storage/tests/TemporaryPreferences.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSTabularDigitsLabel.h"
#include "app/ui/kit/DesignSystem/Components/DSTruncatedLabel.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegment.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"
#include "app/ui/kit/DesignSystem/Components/SheetInlineMessage.h"
#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace kestrovane;
using namespace kestrovane::test;

namespace ExportViewTests {

// The editor's window below the sheet, counting the keys that reach it.
class KeyCountingWindow final : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++keys;
        QWidget::keyPressEvent(event);
    }
};

// A widgets application for each test, and a window of the editor's size that the sheet covers.
struct ExportViewTest : ::testing::Test {
    int argc = 1;
    char name[20] = "kv_ui_export_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor = surroundings.open();
    KeyCountingWindow window;
    int dismissals = 0;

    ~ExportViewTest() override
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    ExportView& showSheet(int height = 700, const MotionPreferences* motion = nullptr)
    {
        return showSheet({ .screenScale = [] { return std::optional(1.0); }, .exporter = std::make_shared<RecordingVideoExporter>(), .motion = motion, .revealer = nullptr,
                             .savePanel = {}, .recoveryLease = nullptr },
            height);
    }

    ExportView& showSheet(ExportViewOptions options, int height = 700)
    {
        window.resize(1136, height);
        auto* sheet = new ExportView(editor, [this] { ++dismissals; }, &window, std::move(options));
        sheet->setGeometry(window.rect());
        window.show();
        sheet->show();
        surroundings.executor.runUntilIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return *sheet;
    }

    void saveScreenshot(QWidget& widget, const char* fileName)
    {
        const auto folder = test::screenshotFolder() / "export";
        std::filesystem::create_directories(folder);
        widget.grab().save(QString::fromStdString((folder / fileName).string()));
    }
};

}

using namespace ExportViewTests;

TEST_F(ExportViewTest, ThePanelSitsBelowTheGapOfItsFirstMeasuredHeightWithItsScrollAreaOfTheMeasuredHeight)
{
    auto& sheet = showSheet(700);
    EXPECT_EQ(sheet.objectName(), "exportSheet_root");
    EXPECT_EQ(sheet.sheet().titleLabel()->text(), "Export");
    const auto& measurement = sheet.controller().state().panelMeasurement;
    ASSERT_GT(measurement.anchorPanelHeight, 0) << "measured once shown";
    const double gap = ExportSheetGeometry::panelTopInset(700, measurement.anchorPanelHeight);
    const QRect panel = sheet.panelScroller().geometry();
    EXPECT_EQ(panel.top(), static_cast<int>(std::lround(gap)));
    EXPECT_EQ(panel.width(), 540);
    EXPECT_EQ(panel.left(), (1136 - 540) / 2);
    EXPECT_EQ(panel.height(), static_cast<int>(std::lround(std::min(measurement.measuredPanelHeight,
                                  ExportSheetGeometry::panelMaxHeight(700, gap)))));
    EXPECT_EQ(panel.height(), sheet.sheet().height()) << "no more and no less than its content";
    EXPECT_TRUE(sheet.findChild<QWidget*>("exportSheet_settings")->isVisible());
    EXPECT_FALSE(sheet.findChild<QWidget*>("exportSheet_exporting")->isVisible());
    EXPECT_FALSE(sheet.findChild<QWidget*>("exportSheet_completed")->isVisible());
    saveScreenshot(window, "export-sheet.png");

    // A content taller than the window scrolls inside the panel; the gap stays.
    auto* tall = new QWidget;
    tall->setMinimumHeight(900);
    sheet.findChild<QWidget*>("exportSheet_settings")->layout()->addWidget(tall);
    ASSERT_TRUE(processEventsUntil([&] { return sheet.controller().state().panelMeasurement.measuredPanelHeight > 900; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.panelScroller().geometry().top(), static_cast<int>(std::lround(gap)));
    EXPECT_EQ(sheet.panelScroller().geometry().height(), static_cast<int>(std::lround(ExportSheetGeometry::panelMaxHeight(700, gap))));
}

TEST_F(ExportViewTest, EscapeTheScrimAndTheCloseButtonCloseTheSheetExceptDuringARun)
{
    enum class Way { escape, scrim, closeButton };
    enum class Panel { settings, exporting, completed };
    struct Case {
        const char* name;
        Way way;
        Panel panel;
        int dismissals;
    };
    const std::vector<Case> cases {
        { "Escape on the settings", Way::escape, Panel::settings, 1 },
        { "Escape during a run", Way::escape, Panel::exporting, 0 },
        { "Escape on a finished export", Way::escape, Panel::completed, 1 },
        { "the scrim on the settings", Way::scrim, Panel::settings, 1 },
        { "the scrim during a run", Way::scrim, Panel::exporting, 0 },
        { "the scrim on a finished export", Way::scrim, Panel::completed, 1 },
        { "the close button on the settings", Way::closeButton, Panel::settings, 1 },
        { "the close button on a finished export", Way::closeButton, Panel::completed, 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        dismissals = 0;
        auto& sheet = showSheet();
        auto& state = sheet.controller().runState();
        state.isExporting = testCase.panel == Panel::exporting;
        if (testCase.panel == Panel::completed)
            state.exportedURL = Url::fileUrl("/tmp/exported.mp4");
        sheet.controller().runStateChanged();
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.sheet().closeButton()->isVisible(), testCase.panel != Panel::exporting) << "no close button during a run";
        switch (testCase.way) {
        case Way::escape:
            QTest::keyClick(&sheet, Qt::Key_Escape);
            break;
        case Way::scrim:
            QTest::mouseClick(&sheet, Qt::LeftButton, {}, QPoint(10, 10));
            break;
        case Way::closeButton:
            QTest::mouseClick(sheet.sheet().closeButton(), Qt::LeftButton);
            break;
        }
        EXPECT_EQ(dismissals, testCase.dismissals);
        // A click on the panel itself is no dismissal.
        QTest::mouseClick(&sheet.panelScroller(), Qt::LeftButton, {}, QPoint(270, 5));
        EXPECT_EQ(dismissals, testCase.dismissals);
        delete &sheet;
    }
}

TEST_F(ExportViewTest, ShowingBeginsTheSessionAndRemovingTheSheetEndsIt)
{
    auto& sheet = showSheet();
    const auto session = sheet.controller().state().videoDefaultsSessionID;
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(editor->exports().exportSheetSessionID(), *session);
    delete &sheet;
    EXPECT_NE(editor->exports().exportSheetSessionID(), *session);
}

TEST_F(ExportViewTest, ThePanelFadesInAndTabAndOtherKeysStayWithTheSheet)
{
    SteppedDriver animations;
    animations.install();
    auto* outside = new QLineEdit(&window);
    outside->setObjectName("editorField");
    auto& sheet = showSheet();
    EXPECT_LT(sheet.panelPresence(), 1) << "on its way in";
    animations.run(400);
    EXPECT_DOUBLE_EQ(sheet.panelPresence(), 1);

    auto* settings = sheet.findChild<QWidget*>("exportSheet_settings");
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    settings->layout()->addWidget(first);
    settings->layout()->addWidget(second);
    QCoreApplication::processEvents();
    window.activateWindow();
    first->setFocus();
    for (int press = 0; press < 6; ++press) {
        SCOPED_TRACE(press);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(sheet.isAncestorOf(QApplication::focusWidget())) << "never the editor's own field";
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_TRUE(sheet.isAncestorOf(QApplication::focusWidget()));

    QTest::keyClick(&sheet.panelScroller(), Qt::Key_Space);
    QTest::keyClick(&sheet, Qt::Key_Delete);
    EXPECT_EQ(window.keys, 0) << "nothing reaches the editor below";
    animations.uninstall();
}

TEST_F(ExportViewTest, TheContentThatTakesOverFadesIn)
{
    SteppedDriver animations;
    animations.install();
    auto& sheet = showSheet();
    animations.run(400);
    EXPECT_DOUBLE_EQ(sheet.contentOpacity(ExportSheetPanel::settings), 1) << "shown with the sheet, not faded on its own";

    sheet.controller().runState().isExporting = true;
    sheet.controller().runStateChanged();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet.findChild<QWidget*>("exportSheet_exporting")->isVisible());
    EXPECT_FALSE(sheet.findChild<QWidget*>("exportSheet_settings")->isVisible());
    EXPECT_LT(sheet.contentOpacity(ExportSheetPanel::exporting), 1);
    animations.run(400);
    EXPECT_DOUBLE_EQ(sheet.contentOpacity(ExportSheetPanel::exporting), 1);
    animations.uninstall();
}

TEST_F(ExportViewTest, ThePanelGrowsFromItsTopEdgeAndShrinksBackUnlessMotionIsReduced)
{
    for (const bool reduced : { false, true }) {
        SCOPED_TRACE(reduced ? "reduced motion: a fade only" : "full motion");
        SteppedDriver animations;
        animations.install();
        std::vector<std::unique_ptr<MotionPreferences::Source>> sources;
        sources.push_back(std::make_unique<FixedMotionSource>(reduced));
        const MotionPreferences motion(std::move(sources));
        auto& sheet = showSheet(700, &motion);
        animations.step(16);
        const auto early = sheet.panelPresentation();
        EXPECT_LT(early.opacity, 1);
        EXPECT_EQ(early.anchor, QPointF(0.5, 0));
        if (reduced)
            EXPECT_DOUBLE_EQ(early.scale, 1);
        else
            EXPECT_LT(early.scale, 1);
        EXPECT_GE(early.scale, 0.985);
        animations.run(400);
        EXPECT_DOUBLE_EQ(sheet.panelPresentation().opacity, 1);
        EXPECT_DOUBLE_EQ(sheet.panelPresentation().scale, 1);

        // And back the same way when the sheet goes.
        sheet.beginRemoval();
        animations.run(32);
        const auto leaving = sheet.panelPresentation();
        EXPECT_LT(leaving.opacity, 1);
        EXPECT_GT(leaving.opacity, 0);
        EXPECT_EQ(leaving.anchor, QPointF(0.5, 0));
        if (reduced)
            EXPECT_DOUBLE_EQ(leaving.scale, 1);
        else
            EXPECT_LT(leaving.scale, 1);
        animations.run(400);
        EXPECT_DOUBLE_EQ(sheet.panelPresentation().opacity, 0);
        EXPECT_DOUBLE_EQ(sheet.panelPresentation().scale, reduced ? 1 : 0.985);
        delete &sheet;
        animations.uninstall();
    }
}

TEST_F(ExportViewTest, TheEditorsShortcutsDoNotFireUnderTheSheetButQuittingAndClosingDo)
{
    struct Case {
        const char* name;
        QKeySequence keys;
        Qt::ShortcutContext context;
        bool firesUnderTheSheet;
    };
    const std::vector<Case> cases {
        { "copy, a window shortcut", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), Qt::WindowShortcut, false },
        { "undo, a window shortcut", QKeySequence(Qt::CTRL | Qt::Key_Z), Qt::WindowShortcut, false },
        { "playback, a window shortcut", QKeySequence(Qt::Key_Space), Qt::WindowShortcut, false },
        { "save, a menu shortcut", QKeySequence(Qt::CTRL | Qt::Key_S), Qt::ApplicationShortcut, false },
        { "quit, a menu shortcut", QKeySequence(Qt::CTRL | Qt::Key_Q), Qt::ApplicationShortcut, true },
        { "close the window", QKeySequence(Qt::CTRL | Qt::Key_W), Qt::ApplicationShortcut, true },
    };
    window.setFocusPolicy(Qt::StrongFocus);
    std::vector<int> fired(cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        auto* shortcut = new QShortcut(cases[index].keys, &window);
        shortcut->setContext(cases[index].context);
        QObject::connect(shortcut, &QShortcut::activated, [&fired, index] { ++fired[index]; });
    }
    auto& sheet = showSheet();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto press = [](QWidget* target, const QKeySequence& keys) {
        const QKeyCombination combination = keys[0];
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(cases[index].name);
        // Shown so that the rows below can fail: each fires from the editor's window.
        window.setFocus();
        press(&window, cases[index].keys);
        ASSERT_EQ(fired[index], 1) << "from the editor's window";
        sheet.setFocus();
        press(&sheet, cases[index].keys);
        EXPECT_EQ(fired[index], cases[index].firesUnderTheSheet ? 2 : 1) << "from the sheet";
    }
}

namespace ExportViewTests {

// The segments of the format control, in their order.
std::vector<std::string> formatSegments(ExportView& sheet)
{
    std::vector<std::string> names;
    auto* control = sheet.findChild<LiquidSegmentedControlView*>("exportSheet_format");
    if (!control)
        return names;
    for (auto* segment : control->segments())
        names.push_back(segment->objectName().toStdString());
    return names;
}

QString primaryTitle(ExportView& sheet)
{
    auto* button = sheet.findChild<DSButton*>("exportSheet_primary");
    auto* title = button ? button->content()->findChild<QLabel*>("exportSheet_primaryTitle") : nullptr;
    return title ? title->text() : QString("<missing>");
}

// The notices that stand in the settings, top to bottom.
std::vector<std::string> shownNotices(ExportView& sheet)
{
    const std::set<QString> identifiers { "exportSheet_cancelled", "exportSheet_error", "exportSheet_limitWarning", "exportSheet_readinessWarning" };
    QList<QWidget*> notices;
    for (auto* widget : sheet.findChild<QWidget*>("exportSheet_settings")->findChildren<QWidget*>()) {
        if (identifiers.contains(widget->objectName()))
            notices.push_back(widget);
    }
    std::sort(notices.begin(), notices.end(), [](QWidget* a, QWidget* b) { return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y(); });
    std::vector<std::string> names;
    for (auto* notice : notices) {
        if (notice->isVisibleTo(&sheet))
            names.push_back(notice->objectName().toStdString());
    }
    return names;
}

// A recording three hours long.
Project longRecording(const DefaultsReading& preferences)
{
    Project project = annotatedProject(preferences, MediaKind::video);
    project.clips.front().sourceEnd = project.clips.front().sourceStart + 3 * 3600.0;
    project.clips.front().endTime = project.clips.front().startTime + 3 * 3600.0;
    return project;
}

void settle(ExportView& sheet, EditorSurroundings& surroundings)
{
    surroundings.executor.runUntilIdle();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    (void)sheet;
}

}

TEST_F(ExportViewTest, TheFormatControlOffersTheFormatsOfTheMediaKindAndTheTitleFollowsTheChoiceAtOnce)
{
    struct Case {
        const char* name;
        MediaKind kind;
        std::vector<std::string> segments;
        const char* secondTitle;
        bool estimates;
    };
    const std::vector<Case> cases {
        { "a video", MediaKind::video, { "exportSheet_format_mp4", "exportSheet_format_gif" }, "Export GIF", true },
        { "a screenshot", MediaKind::screenshot, { "exportSheet_format_png", "exportSheet_format_jpeg" }, "Export JPEG", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor = surroundings.open(annotatedProject(*surroundings.preferences.defaults, c.kind));
        editor->sourcePixelSize.set(Size { 1920, 1080 });
        auto& sheet = showSheet();
        EXPECT_EQ(formatSegments(sheet), c.segments);
        EXPECT_EQ(sheet.findChild<QWidget*>("exportSheet_format")->width(), 148);
        auto* control = sheet.findChild<LiquidSegmentedControlView*>("exportSheet_format");
        QTest::mouseClick(control->segments().at(1), Qt::LeftButton);
        settle(sheet, surroundings);
        EXPECT_EQ(primaryTitle(sheet), c.secondTitle);
        EXPECT_EQ(control->selectedIndex(), 1u);
        EXPECT_EQ(sheet.findChild<QWidget*>("exportSheet_estimatedSize")->isVisibleTo(&sheet), c.estimates);
        if (c.estimates) {
            const auto text = EditorExports::formatEstimatedFileSize(editor->exports().estimatedFileSizeRange());
            ASSERT_TRUE(text);
            EXPECT_EQ(sheet.findChild<DSTabularDigitsLabel*>("exportSheet_estimatedSizeText")->text().toStdString(), *text);
        }
        delete &sheet;
    }
}

TEST_F(ExportViewTest, AnEstimateOfAVideoOrGIFBeyondTwoHundredMillionBytesIsAWarning)
{
    struct Case {
        const char* name;
        ExportFormat format;
        std::optional<ExportEncoding::IntegerRange> range;
        bool large;
    };
    const std::vector<Case> cases {
        { "a video at the bound", ExportFormat::mp4, ExportEncoding::IntegerRange { 1, 200'000'000 }, false },
        { "a video just beyond it", ExportFormat::mp4, ExportEncoding::IntegerRange { 1, 200'000'001 }, true },
        { "a GIF just beyond it", ExportFormat::gif, ExportEncoding::IntegerRange { 1, 200'000'001 }, true },
        { "an image beyond it", ExportFormat::png, ExportEncoding::IntegerRange { 1, 900'000'000 }, false },
        { "no estimate", ExportFormat::mp4, std::nullopt, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportView::isLargeEstimate(c.format, c.range), c.large);
    }

    // In the sheet: the triangle and the colour change with the estimate, the text stays the model's.
    editor->sourcePixelSize.set(Size { 1280, 720 });
    auto& sheet = showSheet();
    auto* estimate = sheet.findChild<QWidget*>("exportSheet_estimatedSize");
    auto* text = estimate->findChild<DSTabularDigitsLabel*>("exportSheet_estimatedSizeText");
    auto* triangle = estimate->findChild<QLabel*>();
    ASSERT_FALSE(ExportView::isLargeEstimate(ExportFormat::mp4, editor->exports().estimatedFileSizeRange()));
    EXPECT_FALSE(triangle->isVisibleTo(&sheet));
    EXPECT_EQ(text->color(), DS::Colors::resolved(DS::Colors::System::secondaryLabel));

    delete &sheet;
    editor = surroundings.open(longRecording(*surroundings.preferences.defaults));
    editor->sourcePixelSize.set(Size { 160, 90 });
    auto& large = showSheet();
    estimate = large.findChild<QWidget*>("exportSheet_estimatedSize");
    text = estimate->findChild<DSTabularDigitsLabel*>("exportSheet_estimatedSizeText");
    triangle = estimate->findChild<QLabel*>();
    EXPECT_FALSE(triangle->isVisibleTo(&large));
    editor->sourcePixelSize.set(Size { 7680, 4320 });
    editor->exports().exportVideoQualityPercent().set(100);
    settle(large, surroundings);
    ASSERT_TRUE(ExportView::isLargeEstimate(ExportFormat::mp4, editor->exports().estimatedFileSizeRange()));
    EXPECT_TRUE(triangle->isVisibleTo(&large));
    EXPECT_EQ(text->color(), DS::Colors::resolved(DS::Colors::System::orange));
    EXPECT_EQ(text->text().toStdString(), *EditorExports::formatEstimatedFileSize(editor->exports().estimatedFileSizeRange()));
}

TEST_F(ExportViewTest, NoticesStandInTheirOrderAndTheLimitWarningDisablesThePrimaryButton)
{
    SteppedDriver animations;
    animations.install();
    editor = surroundings.open(longRecording(*surroundings.preferences.defaults));
    editor->sourcePixelSize.set(Size { 1920, 1080 });
    auto& sheet = showSheet();
    auto* primary = sheet.findChild<DSButton*>("exportSheet_primary");
    EXPECT_TRUE(primary->isEnabled());

    auto& state = sheet.controller().runState();
    state.exportCancelled = true;
    state.exportError = "The disk is full.";
    sheet.controller().runStateChanged();
    // A GIF far beyond its frame budget.
    editor->exports().exportFormat().set(ExportFormat::gif);
    settle(sheet, surroundings);
    ASSERT_TRUE(editor->exports().exportLimitWarningMessage());
    EXPECT_EQ(shownNotices(sheet), (std::vector<std::string> { "exportSheet_cancelled", "exportSheet_error", "exportSheet_limitWarning" }));
    EXPECT_EQ(sheet.findChild<SheetInlineMessage*>("exportSheet_cancelled")->message(), "Export cancelled");
    EXPECT_EQ(sheet.findChild<SheetInlineMessage*>("exportSheet_error")->message(), "The disk is full.");
    EXPECT_EQ(sheet.findChild<SheetInlineMessage*>("exportSheet_error")->style(), SheetInlineMessage::Style::error);
    EXPECT_FALSE(primary->isEnabled());
    const auto noticesBottom = sheet.findChild<SheetInlineMessage*>("exportSheet_limitWarning")->mapTo(&sheet, QPoint(0, 0)).y();
    EXPECT_LT(noticesBottom, primary->mapTo(&sheet, QPoint(0, 0)).y()) << "above the primary button";
    animations.run(400);
    saveScreenshot(window, "export-sheet-notices.png");

    // Back to MP4: no limit; a large MP4 gives its readiness warning.
    state.exportCancelled = false;
    state.exportError.reset();
    sheet.controller().runStateChanged();
    editor->sourcePixelSize.set(Size { 7680, 4320 });
    editor->exports().exportVideoQualityPercent().set(100);
    editor->exports().exportFormat().set(ExportFormat::mp4);
    settle(sheet, surroundings);
    ASSERT_TRUE(editor->exports().exportReadinessNotice());
    EXPECT_EQ(shownNotices(sheet), std::vector<std::string> { "exportSheet_readinessWarning" });
    EXPECT_EQ(sheet.findChild<SheetInlineMessage*>("exportSheet_readinessWarning")->style(), SheetInlineMessage::Style::warning);
    EXPECT_TRUE(primary->isEnabled());
    animations.uninstall();
}

TEST_F(ExportViewTest, ThePrimaryButtonIsTheProminentOneAtTheTrailingEdge)
{
    auto& sheet = showSheet();
    auto* primary = sheet.findChild<DSButton*>("exportSheet_primary");
    EXPECT_EQ(primaryTitle(sheet), "Export MP4");
    EXPECT_TRUE(std::holds_alternative<DSProminentButtonStyle>(primary->buttonStyle()));
    EXPECT_GE(primary->height(), 36);
    EXPECT_GT(primary->mapTo(&sheet, QPoint(primary->width(), 0)).x(),
        sheet.findChild<QWidget*>("exportSheet_settings")->mapTo(&sheet, QPoint(sheet.findChild<QWidget*>("exportSheet_settings")->width() - 2, 0)).x())
        << "at the trailing edge";
}

TEST_F(ExportViewTest, TheExportingAndCompletedPanelsOfAVideoShowTheirCardsWithoutAPreview)
{
    SteppedDriver animations;
    animations.install();
    auto& sheet = showSheet();
    auto& state = sheet.controller().runState();
    // The panel that the changed run state brings up, when it shows: a video's holds no preview.
    const auto panelShownAfterChange = [&](const char* name) -> QWidget* {
        sheet.controller().runStateChanged();
        settle(sheet, surroundings);
        auto* panel = sheet.findChild<QWidget*>(name);
        if (!panel || !panel->isVisible())
            return nullptr;
        EXPECT_EQ(panel->findChild<QWidget*>("exportSheet_preview"), nullptr) << name;
        return panel;
    };
    state.isExporting = true;
    state.exportProgress = 0.42;
    state.estimatedRemaining = 125;
    auto* exporting = panelShownAfterChange("exportSheet_exporting");
    ASSERT_TRUE(exporting);
    EXPECT_EQ(exporting->findChild<DSTabularDigitsLabel*>("exportSheet_progressPercent")->text(), "42%");
    EXPECT_EQ(exporting->findChild<DSTabularDigitsLabel*>("exportSheet_eta")->text(), "About 2m 5s left");
    animations.run(400);
    saveScreenshot(window, "export-sheet-exporting.png");

    state.isExporting = false;
    state.exportedURL = Url::fileUrl("/tmp/Exported clip.mp4");
    state.exportRecoveryWarning = ExportRecoveryWarning { "kept", "A copy was kept for recovery.", { "/tmp/kept.mp4" }, "/tmp/journal" };
    auto* completed = panelShownAfterChange("exportSheet_completed");
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->findChild<DSTruncatedLabel*>("exportSheet_completedFileName")->text(), "Exported clip.mp4");
    EXPECT_NE(completed->findChild<SheetInlineMessage*>("exportSheet_recoveryWarning"), nullptr);
    animations.run(400);
    saveScreenshot(window, "export-sheet-completed.png");
    QTest::mouseClick(completed->findChild<DSButton*>("exportSheet_done"), Qt::LeftButton);
    EXPECT_EQ(dismissals, 1);
    animations.uninstall();
}

TEST_F(ExportViewTest, AScreenshotsPreviewKeepsThePresetsRatioInsideItsPlace)
{
    struct Case {
        const char* name;
        ExportPreset preset;
        std::optional<QSize> picture;
        std::optional<Size> source;
        QSize box;
    };
    const std::vector<Case> cases {
        { "square", ExportPreset::square1x1, std::nullopt, Size { 4000, 1000 }, { 168, 168 } },
        { "wide", ExportPreset::wide16x9, QSize(100, 100), std::nullopt, { 299, 168 } },
        { "story", ExportPreset::vertical9x16, std::nullopt, std::nullopt, { 95, 168 } },
        { "auto with a very wide picture is capped", ExportPreset::automatic, QSize(4000, 1000), std::nullopt, { 492, 168 } },
        { "auto with a picture", ExportPreset::automatic, QSize(300, 200), Size { 100, 400 }, { 252, 168 } },
        { "auto without a picture takes the source", ExportPreset::automatic, std::nullopt, Size { 1000, 1000 }, { 168, 168 } },
        { "auto without anything is 16:9", ExportPreset::automatic, std::nullopt, std::nullopt, { 299, 168 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor = surroundings.open(annotatedProject(*surroundings.preferences.defaults, MediaKind::screenshot));
        editor->look().exportPreset().set(c.preset);
        if (c.source)
            editor->sourcePixelSize.set(*c.source);
        auto& sheet = showSheet();
        auto& state = sheet.controller().runState();
        if (c.picture) {
            auto picture = std::make_shared<QImage>(*c.picture, QImage::Format_ARGB32_Premultiplied);
            picture->fill(Qt::red);
            state.thumbnailImage = picture;
        }
        state.isExporting = true;
        sheet.controller().runStateChanged();
        settle(sheet, surroundings);
        auto* preview = static_cast<ExportPreviewBox*>(sheet.findChild<QWidget*>("exportSheet_exporting")->findChild<QWidget*>("exportSheet_preview"));
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->size(), c.box);
        EXPECT_EQ(preview->picture() != nullptr, c.picture.has_value());
        if (c.picture) {
            const QRectF drawn = preview->pictureRect();
            EXPECT_NEAR(drawn.width() / drawn.height(), double(c.picture->width()) / c.picture->height(), 0.02) << "fitted with its own aspect";
            EXPECT_LE(drawn.width(), c.box.width() - 8 + 0.01);
        }
        delete &sheet;
    }
}

TEST_F(ExportViewTest, ThePrimaryActionAsksWhereToSaveAndTheSheetShowsTheRunUntilItEnds)
{
    auto panel = std::make_shared<ScriptedExportSavePanel>();
    auto exporter = std::make_shared<RecordingVideoExporter>();
    TemporaryDirectory folder;
    panel->answer = folder / "Demo.mp4";
    auto& sheet = showSheet({ .screenScale = [] { return std::optional(1.0); }, .exporter = exporter, .motion = nullptr, .revealer = nullptr, .savePanel = panel,
        .recoveryLease = nullptr });
    const auto settleRun = [&] {
        surroundings.executor.runUntilIdle();
        surroundings.runBackgroundWork();
        surroundings.executor.runUntilIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    auto* exporting = sheet.findChild<QWidget*>("exportSheet_exporting");
    auto* settings = sheet.findChild<QWidget*>("exportSheet_settings");
    ASSERT_TRUE(exporting && settings);

    auto* primary = sheet.findChild<DSButton*>("exportSheet_primary");
    ASSERT_NE(primary, nullptr);
    primary->click();
    settleRun();
    ASSERT_EQ(panel->requests.size(), 1u);
    EXPECT_EQ(panel->requests[0].proposedFileName.right(4), ".mp4");
    ASSERT_EQ(exporter->calls.size(), 1u) << "the sheet's own exporter writes";
    EXPECT_TRUE(exporting->isVisible());
    EXPECT_FALSE(settings->isVisible());
    ASSERT_NE(sheet.sheet().closeButton(), nullptr);
    EXPECT_FALSE(sheet.sheet().closeButton()->isVisible()) << "a run is left only through Cancel";

    exporter->calls.back().completion(std::nullopt, std::make_exception_ptr(ExportError::diskFull()));
    settleRun();
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(sheet.controller().state().exportError, ExportError::diskFull().message());
    EXPECT_FALSE(editor->exports().isVideoExportBusy());
}

namespace {

// A size measurer at the edge: it keeps the measurement asked for until the test answers it, and
// counts the cancels.
struct PendingSizeMeasurer final : ExportSizeMeasuring {
    void measure(const Project&, ExportPreset, ExportFormat, double, double, double, Completion completion) override
    {
        pending = std::move(completion);
    }
    void cancel() override
    {
        if (pending)
            ++cancelledInFlight;
        pending = nullptr;
    }
    Completion pending;
    int cancelledInFlight = 0;
};

}

// A size trial in flight when the primary action is pressed stops before the save panel opens: it
// would take the workers and the main thread from the panel while a person types the file's name.
// Cancelled, the panel gives the trials back.
TEST_F(ExportViewTest, ATrialInFlightStopsBeforeTheSavePanelOpensAndResumesWhenItIsCancelled)
{
    const auto measurer = std::make_shared<PendingSizeMeasurer>();
    auto services = surroundings.services();
    services.makeExportSizeMeasurer = [measurer] { return measurer; };
    Project project = makeProject(*surroundings.preferences.defaults);
    project.clips = { clipOver(0, 30) };
    editor = EditorViewModel::make(std::move(project), surroundings.saveQueueID, std::nullopt, false, false, true, services);
    editor->sourcePixelSize.set(Size { 1280, 800 });
    editor->exports().showExportSheet().set(true);
    auto panel = std::make_shared<ScriptedExportSavePanel>();
    std::optional<bool> trialRanWhileOpen;
    panel->whileOpen = [&] { trialRanWhileOpen = static_cast<bool>(measurer->pending); };
    auto& sheet = showSheet({ .screenScale = [] { return std::optional(1.0); }, .exporter = std::make_shared<RecordingVideoExporter>(), .motion = nullptr,
        .revealer = nullptr, .savePanel = panel, .recoveryLease = nullptr });
    ASSERT_TRUE(measurer->pending) << "no trial in flight";

    sheet.findChild<DSButton*>("exportSheet_primary")->click();
    surroundings.executor.runUntilIdle();
    QCoreApplication::processEvents();
    ASSERT_EQ(panel->requests.size(), 1u);
    EXPECT_EQ(trialRanWhileOpen, false);
    EXPECT_EQ(measurer->cancelledInFlight, 1);
    EXPECT_TRUE(measurer->pending) << "the trials did not come back after the panel was cancelled";
}

namespace ExportViewTests {

// A window capture: an opaque body inside transparent margins.
std::shared_ptr<const QImage> windowCapture(QSize size = QSize(400, 300))
{
    auto image = std::make_shared<QImage>(size, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    QPainter painter(image.get());
    painter.fillRect(QRect(QPoint(40, 30), size - QSize(80, 60)), QColor(30, 120, 200));
    return image;
}

Project windowScreenshot(const DefaultsReading& preferences)
{
    Project project = annotatedProject(preferences, MediaKind::screenshot);
    project.isWindowCapture = true;
    project.look.deviceFrameStyle = DeviceFrameStyle::browserDark;
    project.windowCaptureSurface = {};
    return project;
}

}

TEST_F(ExportViewTest, OnlyTheLatestPreviewRequestsPictureIsShownWhicheverRenderEndsFirst)
{
    SteppedDriver animations;
    animations.install();
    editor = surroundings.open(windowScreenshot(*surroundings.preferences.defaults));
    editor->sourceImage.set(windowCapture());
    editor->look().exportPreset().set(ExportPreset::wide16x9);
    auto& sheet = showSheet();
    const auto first = sheet.controller().state().thumbnailGeneration;
    ASSERT_EQ(surroundings.backgroundWork.size(), 1u) << "asked for once shown";
    editor->look().exportPreset().set(ExportPreset::square1x1);
    settle(sheet, surroundings);
    EXPECT_EQ(sheet.controller().state().thumbnailGeneration, first + 1);
    ASSERT_EQ(surroundings.backgroundWork.size(), 2u);

    // The second render ends first, then the first one.
    auto work = std::move(surroundings.backgroundWork);
    surroundings.backgroundWork.clear();
    work[1]();
    work[0]();
    settle(sheet, surroundings);
    const auto& picture = sheet.controller().state().thumbnailImage;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), picture->height()) << "the square preset's picture";
    EXPECT_LE(picture->width(), 168 * 1 + 1) << "no larger than asked for at scale 1";
    EXPECT_FALSE(sheet.controller().thumbnailTask.has_value());
    EXPECT_FALSE(editor->project->windowCaptureSurface.isResolved) << "the editor's project is left as it was";

    // Without a decoded picture: no request, and the picture stays.
    editor->sourceImage.set(nullptr);
    sheet.generateScreenshotThumbnail({ 492, 168 });
    EXPECT_EQ(sheet.controller().state().thumbnailGeneration, first + 1);
    EXPECT_TRUE(surroundings.backgroundWork.empty());
    EXPECT_EQ(sheet.controller().state().thumbnailImage, picture);

    // The completed panel shows it.
    sheet.controller().runState().exportedURL = Url::fileUrl("/tmp/Screenshot.png");
    sheet.controller().runStateChanged();
    settle(sheet, surroundings);
    auto* preview = static_cast<ExportPreviewBox*>(sheet.findChild<QWidget*>("exportSheet_completed")->findChild<QWidget*>("exportSheet_preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->picture(), picture);
    EXPECT_EQ(preview->size(), QSize(168, 168));
    animations.run(400);
    saveScreenshot(window, "export-sheet-completed-screenshot.png");
    animations.uninstall();
}

TEST_F(ExportViewTest, APreviewOfASheetThatWentOrOfAPictureThatCannotRenderIsNeverApplied)
{
    struct Case {
        const char* name;
        std::shared_ptr<const QImage> source;
        bool removeSheet;
    };
    const std::vector<Case> cases {
        { "the sheet went while rendering", windowCapture(), true },
        { "a picture without pixels", std::make_shared<const QImage>(), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor = surroundings.open(windowScreenshot(*surroundings.preferences.defaults));
        editor->sourceImage.set(c.source);
        auto* sheet = &showSheet();
        ASSERT_EQ(surroundings.backgroundWork.size(), 1u);
        QPointer<ExportView> alive(sheet);
        if (c.removeSheet) {
            sheet->hide();
            EXPECT_FALSE(sheet->controller().thumbnailTask.has_value());
        }
        surroundings.runBackgroundWork();
        settle(*sheet, surroundings);
        ASSERT_TRUE(alive);
        EXPECT_EQ(sheet->controller().state().thumbnailImage, nullptr);
        delete sheet;
        surroundings.executor.runUntilIdle();
    }
}

TEST(ExportScreenshotThumbnail, AWindowSurfaceFillingAFrameIsFoundInThePictureOfTheCopyOnly)
{
    TemporaryPreferences preferences;
    struct Case {
        const char* name;
        std::shared_ptr<const QImage> picture;
        bool found;
    };
    auto opaque = std::make_shared<QImage>(200, 100, QImage::Format_ARGB32_Premultiplied);
    opaque->fill(Qt::white);
    const std::vector<Case> cases {
        { "a body inside transparent margins", windowCapture(), true },
        { "no body to find", opaque, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportScreenshotThumbnail thumbnail { .project = windowScreenshot(*preferences.defaults), .sourceImage = c.picture,
            .mosaicRegions = {}, .mosaicBlockSize = 12, .mosaicStyle = MosaicStyle::pixelate, .preset = ExportPreset::automatic,
            .maxPixelSize = { 492, 168 } };
        const Project rendered = thumbnail.renderedProject();
        EXPECT_TRUE(rendered.windowCaptureSurface.isResolved);
        EXPECT_EQ(rendered.windowCaptureSurface.rect.has_value(), c.found);
        if (!c.found) {
            EXPECT_FALSE(rendered.windowCaptureSurface.cornerRadiusRatio.has_value());
        }
        EXPECT_FALSE(thumbnail.project.windowCaptureSurface.isResolved);
        const auto image = thumbnail.render();
        ASSERT_TRUE(image);
        EXPECT_LE(image->width(), 492);
        EXPECT_LE(image->height(), 168);
        EXPECT_TRUE(image->hasAlphaChannel()) << "transparency kept";

        std::stop_source stopped;
        stopped.request_stop();
        EXPECT_FALSE(thumbnail.render(stopped.get_token())) << "asked to stop";
    }
}

TEST_F(ExportViewTest, TheSettingsPanelShowsTheSectionOfTheFormatAndRecordsTheEditsInItsSession)
{
    editor->sourcePixelSize.set(Size { 1920, 1080 });
    auto& exports = editor->exports();
    auto& sheet = showSheet();
    settle(sheet, surroundings);
    ASSERT_EQ(*exports.exportFormat(), ExportFormat::mp4);
    ASSERT_NE(sheet.findChild<QWidget*>("exportSheet_videoOutput"), nullptr);
    EXPECT_EQ(sheet.findChild<QWidget*>("exportSheet_gifOutput"), nullptr);
    const auto session = sheet.controller().state().videoDefaultsSessionID;
    ASSERT_TRUE(session.has_value());
    EXPECT_TRUE(exports.exportSheetEditedVideoDefaultFields().empty());

    auto* row = sheet.findChild<QAbstractButton*>("exportSheet_videoProfile_smallerFile");
    ASSERT_NE(row, nullptr);
    row->click();
    EXPECT_EQ(exports.exportSheetEditedVideoDefaultFields(), (std::set { VideoExportDefaultField::resolution, VideoExportDefaultField::videoQuality }));
    EXPECT_EQ(exports.exportSheetManuallyEditedSessionID(), session);
    EXPECT_EQ(exports.currentVideoExportProfile(), VideoExportProfile::smallerFile);

    exports.exportFormat().set(ExportFormat::gif);
    settle(sheet, surroundings);
    EXPECT_EQ(sheet.findChild<QWidget*>("exportSheet_videoOutput"), nullptr);
    ASSERT_NE(sheet.findChild<QWidget*>("exportSheet_gifOutput"), nullptr);
    auto* smoothness = sheet.findChild<QWidget*>("exportSheet_gifQuality");
    ASSERT_NE(smoothness, nullptr);
    EXPECT_NE(sheet.findChild<QWidget*>("exportSheet_gifLoop"), nullptr);
}
