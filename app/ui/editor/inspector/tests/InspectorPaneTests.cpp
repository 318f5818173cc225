#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/ui/editor/inspector/InspectorBorderAdvancedControls.h"
#include "app/ui/editor/captions/InspectorCaptionsTab.h"
#include "app/ui/editor/inspector/InspectorCursorTab.h"
#include "app/ui/editor/inspector/InspectorDesignTab.h"
#include "app/ui/editor/inspector/InspectorFrameSection.h"
#include "app/ui/editor/inspector/InspectorPane.h"
#include "app/ui/editor/inspector/ZoomPanel.h"
#include "app/ui/editor/inspector/tests/InspectorTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPanel.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegment.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"

#include <QScrollArea>
#include <QScrollBar>

namespace kestrovane::InspectorPaneTests {

using namespace kestrovane::test;

// The pane in a column of the editor's width, as the editor layout holds it.
struct Pane : InspectorWindow {
    InspectorPane* pane = nullptr;

    explicit Pane(MediaKind kind = MediaKind::video, int height = 900)
        : InspectorWindow(kind)
    {
        changeProject([](Project& project) {
            ZoomSpan span;
            span.id = Uuid::random();
            span.startTime = 5;
            span.endTime = 10;
            span.zoomLevel = 2;
            project.zoomSpans = { span };
        });
        window.resize(360, height);
        pane = new InspectorPane(video.editor, {}, 24, 24, &window, services(), &swatchPool);
        pane->setGeometry(0, 0, 360, height);
        window.show();
        settle();
    }

    void pick(InspectorTab tab)
    {
        QTest::mouseClick(pane->tabBar().segments().at(std::size_t(tab)), Qt::LeftButton);
        settle();
    }
    void selectSpan(bool selected)
    {
        editor.zoom().selectedZoomSpanId().set(selected ? std::optional(editor.project->zoomSpans.front().id) : std::nullopt);
        settle();
    }
    bool captionMode() const { return *editor.captions().transcriptSession().isCaptionMode; }
};

TEST_F(InspectorTest, ThePaneShowsTheTabBarOverTheDesignTabAndEachTabItsContent)
{
    Pane fixture;
    auto& pane = *fixture.pane;
    EXPECT_EQ(pane.objectName(), "editorInspector_root");
    EXPECT_EQ(pane.tabBar().objectName(), "inspectorTab_root");
    EXPECT_TRUE(pane.tabBar().isVisible());
    const auto segments = pane.tabBar().segments();
    ASSERT_EQ(segments.size(), 3u);
    const char* ids[] = { "inspectorTab_design", "inspectorTab_interaction", "inspectorTab_captions" };
    const char* labels[] = { "Design", "Interaction", "Captions" };
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(segments[index]->objectName(), ids[index]);
        EXPECT_EQ(segments[index]->text(), labels[index]);
    }
    EXPECT_EQ(pane.selectedTab(), InspectorTab::design);
    EXPECT_NE(dynamic_cast<InspectorDesignTab*>(pane.tabContent()), nullptr);
    EXPECT_TRUE(pane.scrollArea().isVisible());
    EXPECT_EQ(pane.scrollArea().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(pane.scrollMarker().objectName(), "inspectorScroll_designBottom");
    EXPECT_EQ(pane.scrollMarker().height(), 4);
    EXPECT_EQ(pane.tabBranch().mapTo(&pane.card(), QPoint()).x() - pane.card().panelRect().left(), 22) << "inset 22 at the sides";
    EXPECT_EQ(pane.tabBranch().mapTo(&pane.card(), QPoint()).y() - pane.card().panelRect().top(), 22) << "and at the top";

    fixture.pick(InspectorTab::interaction);
    EXPECT_EQ(pane.selectedTab(), InspectorTab::interaction);
    EXPECT_NE(dynamic_cast<InspectorCursorTab*>(pane.tabContent()), nullptr);
    fixture.pick(InspectorTab::captions);
    EXPECT_EQ(pane.tabContent(), nullptr);
    ASSERT_NE(pane.captionsTab(), nullptr);
    EXPECT_TRUE(pane.captionsTab()->isVisible());
    EXPECT_FALSE(pane.scrollArea().isVisible()) << "the captions tab scrolls on its own";
}

TEST_F(InspectorTest, TheCardTakesTheColumnBelowItsInsetsAndAScreenshotsAtMost680)
{
    const struct {
        MediaKind kind;
        int height;
        double card;
    } cases[] = {
        { MediaKind::video, 900, 852 }, { MediaKind::screenshot, 900, 680 }, { MediaKind::screenshot, 600, 552 }, { MediaKind::video, 30, 0 },
    };
    for (const auto& entry : cases) {
        Pane fixture(entry.kind, entry.height);
        EXPECT_DOUBLE_EQ(fixture.pane->cardHeight(entry.height), entry.card) << entry.height;
        EXPECT_DOUBLE_EQ(fixture.pane->card().panelRect().height(), entry.card) << entry.height;
        EXPECT_EQ(fixture.pane->card().mapTo(fixture.pane, fixture.pane->card().panelRect().topLeft().toPoint()), QPoint(0, 24));
        EXPECT_DOUBLE_EQ(fixture.pane->card().panelRect().width(), 360 - 24);
        EXPECT_DOUBLE_EQ(fixture.pane->card().cornerRadius(), 24);
    }
}

TEST_F(InspectorTest, AScreenshotHasNoTabBarAndAlwaysTheDesignTab)
{
    Pane fixture(MediaKind::screenshot);
    EXPECT_FALSE(fixture.pane->tabBar().isVisible());
    fixture.pane->selectTab(InspectorTab::interaction);
    fixture.settle();
    EXPECT_EQ(fixture.pane->selectedTab(), InspectorTab::interaction);
    EXPECT_EQ(fixture.pane->effectiveTab(), InspectorTab::design);
    EXPECT_NE(dynamic_cast<InspectorDesignTab*>(fixture.pane->tabContent()), nullptr);
}

TEST_F(InspectorTest, ASelectedZoomSpanTakesThePlaceOfTheTabsAndThePickedTabComesBack)
{
    Pane fixture;
    auto& pane = *fixture.pane;
    fixture.pick(InspectorTab::interaction);
    fixture.selectSpan(true);
    EXPECT_FALSE(pane.tabBranch().isVisible());
    EXPECT_TRUE(pane.zoomPanel().isVisible());
    EXPECT_TRUE(pane.zoomPanel().showsSpan());
    fixture.selectSpan(false);
    EXPECT_TRUE(pane.tabBranch().isVisible());
    EXPECT_FALSE(pane.zoomPanel().showsSpan());
    EXPECT_EQ(pane.selectedTab(), InspectorTab::interaction);
    EXPECT_NE(dynamic_cast<InspectorCursorTab*>(pane.tabContent()), nullptr);
    // An id that names no span shows the tabs.
    fixture.editor.zoom().selectedZoomSpanId().set(Uuid::random());
    fixture.settle();
    EXPECT_TRUE(pane.tabBranch().isVisible());
}

TEST_F(InspectorTest, CaptionModeIsOnExactlyWhileTheCaptionsTabShowsWithoutAZoomSpanOrAnAnnotationTool)
{
    Pane fixture;
    EXPECT_FALSE(fixture.captionMode());
    fixture.pick(InspectorTab::captions);
    EXPECT_TRUE(fixture.captionMode());
    fixture.selectSpan(true);
    EXPECT_FALSE(fixture.captionMode()) << "a selected zoom span";
    fixture.selectSpan(false);
    EXPECT_TRUE(fixture.captionMode());
    fixture.editor.activeDrawTool.set(DrawTool::arrow);
    fixture.settle();
    EXPECT_FALSE(fixture.captionMode()) << "an annotation tool";
    fixture.editor.activeDrawTool.set(std::nullopt);
    fixture.settle();
    EXPECT_TRUE(fixture.captionMode());
    fixture.pick(InspectorTab::design);
    EXPECT_FALSE(fixture.captionMode()) << "another tab";
    fixture.pick(InspectorTab::captions);
    EXPECT_TRUE(fixture.captionMode());
    fixture.pane->hide();
    fixture.settle();
    EXPECT_FALSE(fixture.captionMode()) << "the pane gone";
    fixture.pane->show();
    fixture.settle();
    EXPECT_TRUE(fixture.captionMode()) << "and back";
}

TEST_F(InspectorTest, ChoosingCaptionsEndsAVideoAnnotationToolUnderWay)
{
    Pane fixture;
    fixture.editor.activeDrawTool.set(DrawTool::rectangle);
    fixture.settle();
    ASSERT_TRUE(fixture.editor.annotations().isVideoAnnotationModeActive());
    fixture.pick(InspectorTab::captions);
    EXPECT_FALSE(fixture.editor.annotations().isVideoAnnotationModeActive());
    EXPECT_FALSE(*fixture.editor.activeDrawTool);
    EXPECT_TRUE(fixture.captionMode());
}

TEST_F(SteppedInspectorTest, OpeningTheBordersAdvancedControlsScrollsTheTabToItsEnd)
{
    Pane fixture(MediaKind::video, 520);
    auto& pane = *fixture.pane;
    auto* design = dynamic_cast<InspectorDesignTab*>(pane.tabContent());
    ASSERT_NE(design, nullptr);
    design->frameSection().selectFrameType(InspectorFrameType::border);
    fixture.settle();
    driver.run(500);
    EXPECT_EQ(pane.scrollArea().verticalScrollBar()->value(), 0);
    QTest::mouseClick(&design->frameSection().borderAdvancedControls().disclosure(), Qt::LeftButton);
    fixture.settle();
    driver.run(500);
    fixture.settle();
    const QScrollBar& bar = *pane.scrollArea().verticalScrollBar();
    ASSERT_GT(bar.maximum(), 0) << "the content is taller than the card";
    const QPoint markerBottom = pane.scrollMarker().mapTo(pane.scrollArea().viewport(), QPoint(0, pane.scrollMarker().height()));
    EXPECT_EQ(markerBottom.y(), pane.scrollArea().viewport()->height()) << "the marker touches the bottom edge";
}

TEST_F(SteppedInspectorTest, ThePaneAsScreenshots)
{
    Pane fixture;
    const auto settled = [&] {
        fixture.settle();
        driver.run(600);
        fixture.settle();
    };
    fixture.changeProject([](Project& project) {
        project.look.contentBorderEnabled = true;
        project.cursorRecording = pointerRecording(10);
    });
    settled();
    saveInspectorScreenshot(fixture.window, "pane-design");
    fixture.pick(InspectorTab::interaction);
    settled();
    saveInspectorScreenshot(fixture.window, "pane-interaction");
    fixture.selectSpan(true);
    settled();
    saveInspectorScreenshot(fixture.window, "pane-zoom");
}

}
