#include "app/editor/EditorPreviewCoordinator.h"
#include "app/ui/editor/inspector/DeviceFrameSwatch.h"
#include "app/ui/editor/inspector/InspectorBorderAdvancedControls.h"
#include "app/ui/editor/inspector/InspectorBorderControls.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorColorPopoverButton.h"
#include "app/ui/editor/inspector/tests/InspectorTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBorderTile.h"

#include <QAccessible>
#include <QLineEdit>
#include <QVBoxLayout>

#include <limits>
#include <vector>

namespace kestrovane::InspectorBorderControlsTests {

using namespace kestrovane::test;

// The border controls over the advanced ones, as the frame section holds them, over a project with a
// border of the colour given; the host's calls and the colour and style at each change are kept.
struct Border : InspectorWindow {
    int styleMutations = 0;
    bool expanded = false;
    int expansions = 0;
    bool slidersShownAtExpansion = false;
    // The border's blend and style after each change of them.
    std::vector<std::pair<double, ContentBorderStyle>> changes;
    InspectorBorderControls* controls = nullptr;
    InspectorBorderAdvancedControls* advanced = nullptr;
    Connection watch;

    explicit Border(RGBAColor color = { 1, 1, 1, 0.6 }, const std::function<void(ProjectLook&)>& change = {})
    {
        changeProject([&](Project& project) {
            project.look.contentBorderEnabled = true;
            project.look.contentBorderStyle = ContentBorderStyle::outline;
            project.look.contentBorderColor = color;
            if (change)
                change(project.look);
        });
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setAlignment(Qt::AlignTop);
        controls = new InspectorBorderControls(editor, [this] { ++styleMutations; }, services());
        advanced = new InspectorBorderAdvancedControls(editor, { [this] { return expanded; }, [this](bool open) { expanded = open; } },
            [this] {
                ++expansions;
                slidersShownAtExpansion = advanced->blendSlider().isVisible();
            },
            [this] { ++styleMutations; }, services());
        layout->addWidget(controls);
        layout->addWidget(advanced);
        show(*column);
        watch = editor.project.changes().connect([this](const Project& project) {
            const std::pair state(project.look.contentBorderColor.a, project.look.contentBorderStyle);
            if (changes.empty() || changes.back() != state)
                changes.push_back(state);
        });
    }
    ~Border() { watch.disconnect(); }

    const ProjectLook& look() const { return editor.project->look; }

    void openWell()
    {
        QTest::mouseClick(&controls->colorWell(), Qt::LeftButton);
        settle();
    }
};

TEST_F(InspectorTest, TheStyleTilesNameTheirStylesAndTheRowTheCurrentOne)
{
    Border fixture;
    const struct {
        ContentBorderStyle style;
        const char* id;
        const char* name;
    } tiles[] = { { ContentBorderStyle::outline, "borderStyle_outline", "Outline" }, { ContentBorderStyle::inset, "borderStyle_inset", "Inset" },
        { ContentBorderStyle::glass, "borderStyle_glass", "Glass" }, { ContentBorderStyle::matte, "borderStyle_matte", "Matte" } };
    int previousX = -1;
    for (const auto& entry : tiles) {
        auto& tile = fixture.controls->tile(entry.style);
        EXPECT_EQ(tile.objectName(), entry.id);
        EXPECT_EQ(tile.accessibleName(), entry.name);
        EXPECT_EQ(tile.isActive(), entry.style == ContentBorderStyle::outline);
        EXPECT_GT(tile.x(), previousX);
        previousX = tile.x();
    }
    EXPECT_EQ(fixture.controls->styleTiles().objectName(), "borderStyleSelection_outline");

    QTest::mouseClick(&fixture.controls->tile(ContentBorderStyle::outline), Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(fixture.styleMutations, 0) << "the style in effect calls nothing";
    EXPECT_TRUE(fixture.changes.empty());

    QTest::mouseClick(&fixture.controls->tile(ContentBorderStyle::glass), Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(fixture.styleMutations, 1);
    EXPECT_EQ(fixture.look().contentBorderStyle, ContentBorderStyle::glass);
    EXPECT_DOUBLE_EQ(fixture.look().contentBorderColor.a, 0.6) << "a blend above 0 is kept";
    EXPECT_EQ(fixture.changes, (std::vector { std::pair(0.6, ContentBorderStyle::glass) })) << "only the style is written";
    EXPECT_EQ(fixture.controls->styleTiles().objectName(), "borderStyleSelection_glass");
    EXPECT_TRUE(fixture.controls->tile(ContentBorderStyle::glass).isActive());
    EXPECT_EQ(fixture.filedUndoName(), "Frame");
}

TEST_F(InspectorTest, ChoosingAStyleForATransparentBorderWritesTheDefaultBlendFirst)
{
    Border fixture({ 1, 1, 1, 0 });
    QTest::mouseClick(&fixture.controls->tile(ContentBorderStyle::matte), Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(fixture.styleMutations, 1);
    ASSERT_EQ(fixture.changes.size(), 2u);
    EXPECT_EQ(fixture.changes[0], std::pair(0.35, ContentBorderStyle::outline)) << "the blend first";
    EXPECT_EQ(fixture.changes[1], std::pair(0.35, ContentBorderStyle::matte)) << "then the style";
}

TEST_F(InspectorTest, TheColourWellNamesTheMatchingSwatchOrCustomAndOpensThePaletteOverThePicker)
{
    Border fixture({ 0.72, 0.73, 0.74, 0.6 });
    auto& well = fixture.controls->colorWell();
    EXPECT_EQ(well.objectName(), "borderColorPicker");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&well);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Color");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Silver");

    fixture.openWell();
    ASSERT_TRUE(well.isPresented());
    EXPECT_EQ(well.popoverContent()->objectName(), "borderColorPopover");
    auto* grid = fixture.window.findChild<QWidget*>("borderColorSelection");
    ASSERT_NE(grid, nullptr);
    const auto swatches = fixture.controls->swatches();
    ASSERT_EQ(swatches.size(), 5u);
    const char* ids[] = { "borderColor_white", "borderColor_silver", "borderColor_graphite", "borderColor_black", "borderColor_accent" };
    const char* names[] = { "White", "Silver", "Graphite", "Black", "Accent" };
    for (std::size_t index = 0; index < 5; ++index) {
        EXPECT_EQ(swatches[index]->objectName(), ids[index]);
        EXPECT_EQ(swatches[index]->accessibleName(), names[index]);
        EXPECT_EQ(swatches[index]->isSelected(), index == 1) << ids[index];
        EXPECT_DOUBLE_EQ(swatches[index]->side(), 30);
    }
    EXPECT_EQ(grid->width(), 182);
    ASSERT_NE(fixture.controls->picker(), nullptr);
    EXPECT_EQ(fixture.controls->picker()->accessibilityIDPrefix(), "borderColorCustomPicker");
    EXPECT_GT(fixture.controls->picker()->y(), grid->geometry().bottom()) << "below the swatches and the divider";

    // Another colour of the user's own reads "Custom" and selects no swatch.
    fixture.changeProject([](Project& project) { project.look.contentBorderColor = { 0.5, 0.1, 0.1, 0.6 }; });
    EXPECT_EQ(accessible->text(QAccessible::Value), "Custom");
    for (auto* swatch : fixture.controls->swatches())
        EXPECT_FALSE(swatch->isSelected()) << swatch->objectName().toStdString();
}

TEST_F(InspectorTest, ASwatchOrThePickerChangesTheColourAndKeepsTheBlendAndTheColourInEffectWritesNothing)
{
    Border fixture({ 0.5, 0.1, 0.1, 0.6 });
    fixture.openWell();
    QTest::mouseClick(fixture.controls->swatches().at(2), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    fixture.settle();
    EXPECT_EQ(fixture.look().contentBorderColor, (RGBAColor { 0.34, 0.34, 0.36, 0.6 }));
    EXPECT_EQ(fixture.styleMutations, 1);
    EXPECT_TRUE(fixture.controls->colorWell().isPresented()) << "choosing keeps the popover open";
    EXPECT_TRUE(fixture.controls->swatches().at(2)->isSelected());
    EXPECT_EQ(fixture.filedUndoName(), "Frame");

    QTest::mouseClick(fixture.controls->swatches().at(2), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    fixture.settle();
    EXPECT_EQ(fixture.styleMutations, 1) << "the colour in effect calls nothing";

    // The picker makes opaque colours; the blend stays.
    QLineEdit* hex = fixture.controls->picker()->hexField();
    ASSERT_NE(hex, nullptr);
    hex->setFocus();
    hex->selectAll();
    QTest::keyClicks(hex, "FF0000");
    QTest::keyClick(hex, Qt::Key_Return);
    fixture.settle();
    EXPECT_EQ(fixture.look().contentBorderColor, (RGBAColor { 1, 0, 0, 0.6 }));
    EXPECT_EQ(fixture.styleMutations, 2);
}

TEST_F(InspectorTest, AColourForATransparentBorderTakesTheDefaultBlend)
{
    Border fixture({ 0.5, 0.1, 0.1, 0 });
    fixture.openWell();
    QTest::mouseClick(fixture.controls->swatches().at(0), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    fixture.settle();
    EXPECT_EQ(fixture.look().contentBorderColor, (RGBAColor { 1, 1, 1, 0.35 }));
}

TEST_F(InspectorTest, TheAdvancedDisclosureShowsTheWeightAndBlendAndTellsTheHostOnceTheyAreThere)
{
    Border fixture({ 1, 1, 1, 0.35 }, [](ProjectLook& look) { look.contentBorderWidth = 2.25; });
    auto& disclosure = fixture.advanced->disclosure();
    EXPECT_EQ(disclosure.objectName(), "inspectorDesign_borderAdvanced");
    EXPECT_EQ(disclosure.height(), 28);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&disclosure);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Advanced");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Collapsed");
    EXPECT_FALSE(fixture.advanced->weightSlider().isVisible());

    QTest::mouseClick(&disclosure, Qt::LeftButton);
    EXPECT_TRUE(fixture.expanded) << "the host owns the open state";
    EXPECT_EQ(fixture.expansions, 0) << "not before the next turn";
    fixture.settle();
    EXPECT_EQ(fixture.expansions, 1);
    EXPECT_TRUE(fixture.slidersShownAtExpansion);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Expanded");
    auto& weight = fixture.advanced->weightSlider();
    auto& blend = fixture.advanced->blendSlider();
    EXPECT_EQ(weight.objectName(), "inspectorDesign_borderWeight");
    EXPECT_EQ(blend.objectName(), "inspectorDesign_borderBlend");
    EXPECT_EQ(weight.label(), "Weight");
    EXPECT_EQ(blend.label(), "Blend");
    EXPECT_EQ(weight.formattedValue(), "2.3 px");
    EXPECT_EQ(blend.formattedValue(), "35%");
    EXPECT_EQ(weight.mapTo(fixture.advanced, QPoint()).y() - disclosure.geometry().bottom() - 1, 8);
    EXPECT_EQ(blend.y() - weight.geometry().bottom() - 1, 12);

    // Space closes and Return opens again, each opening telling the host once.
    disclosure.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&disclosure, Qt::Key_Space);
    fixture.settle();
    EXPECT_FALSE(fixture.expanded);
    EXPECT_FALSE(weight.isVisible());
    QTest::keyClick(&disclosure, Qt::Key_Return);
    fixture.settle();
    EXPECT_TRUE(fixture.expanded);
    EXPECT_EQ(fixture.expansions, 2);
}

TEST_F(InspectorTest, TheWeightAndBlendDragsAreLiveAndOneFrameStepEach)
{
    Border fixture({ 1, 1, 1, 0.35 });
    fixture.expanded = true;
    fixture.advanced->sync();
    fixture.settle();
    auto& interactions = fixture.editor.previewCoordinator().activePreviewInteractions;
    bool live = false;
    fixture.drag(fixture.advanced->weightSlider(), 0.2, 0.9, [&] { live = interactions.contains(PreviewRefreshKind::look); });
    EXPECT_TRUE(live);
    EXPECT_TRUE(interactions.empty());
    EXPECT_GT(fixture.look().contentBorderWidth, 10);
    EXPECT_GE(fixture.styleMutations, 1) << "each edit tells the host first";
    EXPECT_EQ(fixture.undoName(), "Frame") << "filed at release";
    fixture.editor.performUndo();
    fixture.settle();
    EXPECT_DOUBLE_EQ(fixture.look().contentBorderWidth, 1.5) << "the whole drag is one step";

    fixture.drag(fixture.advanced->blendSlider(), 0.5, 1.0);
    EXPECT_DOUBLE_EQ(fixture.look().contentBorderColor.a, 1);
    EXPECT_EQ(fixture.look().contentBorderColor.r, 1) << "the blend is the alpha alone";
    EXPECT_EQ(fixture.undoName(), "Frame");
    fixture.editor.performUndo();
    fixture.settle();
    EXPECT_DOUBLE_EQ(fixture.look().contentBorderColor.a, 0.35);
}

TEST_F(InspectorTest, StoredValuesThatAreNoNumbersShowClampedAndAreNotWrittenBack)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    Border fixture({ nan, nan, nan, nan }, [](ProjectLook& look) { look.contentBorderWidth = nan; });
    fixture.expanded = true;
    fixture.advanced->sync();
    fixture.settle();
    EXPECT_EQ(fixture.advanced->weightSlider().formattedValue(), "1 px");
    EXPECT_EQ(fixture.advanced->blendSlider().formattedValue(), "100%");
    EXPECT_EQ(fixture.controls->colorWell().fill(), (RGBAColor { 0, 0, 0, 1 }));
    EXPECT_TRUE(fixture.changes.empty());
    EXPECT_FALSE(fixture.editor.canUndo());
    fixture.changeProject([](Project& project) { project.look.contentBorderWidth = std::numeric_limits<double>::infinity(); });
    EXPECT_EQ(fixture.advanced->weightSlider().formattedValue(), "20 px");
}

}

namespace kestrovane::InspectorBorderControlsTests {

TEST_F(InspectorTest, AColourTypedInThePickerIsKeptWhenTheControlsGoWithThePopoverOpen)
{
    Border fixture({ 0.5, 0.1, 0.1, 0.6 });
    fixture.openWell();
    QLineEdit* hex = fixture.controls->picker()->hexField();
    hex->setFocus();
    hex->selectAll();
    QTest::keyClicks(hex, "00FF00");
    delete fixture.controls;
    fixture.settle();
    EXPECT_EQ(fixture.look().contentBorderColor, (RGBAColor { 0, 1, 0, 0.6 }));
}

}
