#include "app/ui/export/ExportView.h"

#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/RecordingExporters.h"
#include "app/ui/export/ExportSheetController.h"
#include "app/ui/export/ExportSheetGeometry.h"
#include "app/ui/kit/DesignSystem/Components/SheetContainer.h"
#include "app/ui/kit/DesignSystem/Components/SheetHeaderIconButton.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "tests/support/QtEventWait.h"
#include "app/editor/export/EditorExports.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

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
        window.resize(1136, height);
        auto* sheet = new ExportView(editor, [this] { ++dismissals; }, &window,
            { .screenScale = [] { return std::optional(1.0); }, .exporter = std::make_shared<RecordingVideoExporter>(), .motion = motion });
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
#ifdef KV_SCREENSHOT_DIR
        const auto folder = std::filesystem::path(KV_SCREENSHOT_DIR) / "export";
        std::filesystem::create_directories(folder);
        widget.grab().save(QString::fromStdString((folder / fileName).string()));
#else
        (void)widget;
        (void)fileName;
#endif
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
