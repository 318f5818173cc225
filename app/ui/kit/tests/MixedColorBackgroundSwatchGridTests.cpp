#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorBackgroundPickerBody.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/BackgroundSwatchButton.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/MixedColorBackgroundSwatchGrid.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/SwatchSectionView.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"
#include "platform/exec/WorkerPool.h"

#include <QAccessible>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace kestrovane::mixedColorBackgroundSwatchGridTests {
namespace {

using Grid = MixedColorBackgroundSwatchGrid;
using Section = Grid::Section;

CanvasMeshGradient meshNumber(int number)
{
    return { .nodes = { { .x = 0.3, .y = 0.4, .color = { 0.1 * (number % 10), 0.4, 0.7, 1 } }, { .x = 0.8, .y = 0.6, .color = { 0.9, 0.6, 0.2, 1 } } },
        .baseColor = { 0.2, 0.1, 0.3, 1 },
        .seed = std::uint64_t(number) };
}

// A host of the background with the grid in its window: every write and call is logged in order, and
// the host gives the grid its values again from inside its setters, as the inspector does.
struct Host {
    RGBAColor solid { 0.2, 0.4, 0.6, 1 };
    std::vector<RGBAColor> gradient;
    CanvasBackgroundMode mode = CanvasBackgroundMode::preset;
    std::vector<std::string> log;
    Grid::Values values;
    MainExecutor& executor;
    WorkerPool pool { 1, "grid-test" };
    QWidget window;
    QPointer<Grid> grid;

    Host(Grid::Values initial, MainExecutor& mainExecutor, int width = 330)
        : values(std::move(initial))
        , executor(mainExecutor)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 16, 16, 16);
        grid = new Grid({ .solidSelection = { [this] { return solid; },
                              [this](RGBAColor color) {
                                  solid = color;
                                  log.push_back("solid " + color.hexString());
                                  grid->refresh();
                              } },
                            .gradientSelection = { [this] { return gradient; }, [this](std::vector<RGBAColor> colors) { gradient = std::move(colors); } },
                            .mode = { [this] { return mode; },
                                [this](CanvasBackgroundMode written) {
                                    mode = written;
                                    values.activeMode = written;
                                    log.push_back(std::string("mode ") + std::string(rawValue(written)));
                                    grid->setValues(values);
                                } },
                            .onSelectMesh = [this](const CanvasMeshGradient& mesh) { log.push_back("mesh " + std::to_string(mesh.seed)); },
                            .onSelectGradientPreset = [this](const std::vector<RGBAColor>& colors) { log.push_back("gradient " + colors[0].hexString()); },
                            .gradientAngle = LiquidBinding<double> { [] { return 90.0; }, [](double) { } } },
            values, { .pool = &pool, .executor = &executor });
        grid->setFixedWidth(width);
        layout->addWidget(grid);
        layout->addStretch(1);
        window.resize(width + 32, 760);
        test::showActive(window);
    }

    BackgroundSwatchButton& tile(const char* identifier)
    {
        auto* found = grid->tile(identifier);
        EXPECT_NE(found, nullptr) << identifier;
        return *found;
    }
    void click(const char* identifier) { QTest::mouseClick(&tile(identifier), Qt::LeftButton); }
    std::vector<std::string> shownIdentifiers(Section section) const
    {
        std::vector<std::string> names;
        for (const auto& cell : grid->cells(section))
            names.push_back(cell.identifier);
        return names;
    }
    // Every mesh tile shown has its picture.
    bool finishRenders()
    {
        return executor.runUntil(
            [this] {
                for (const auto& cell : grid->cells(Section::mesh)) {
                    auto* shown = dynamic_cast<MeshRecommendationSwatch*>(grid->tile(QString::fromStdString(cell.identifier)));
                    if (shown && !shown->image())
                        return false;
                }
                return true;
            },
            10);
    }
    // What was given to deleteLater goes.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

using MixedColorBackgroundSwatchGridTest = test::ValueControlTest;

TEST_F(MixedColorBackgroundSwatchGridTest, WithoutMeshesTheGradientSectionComesFirstAndTheCustomRowLast)
{
    Host host({}, executor);
    EXPECT_FALSE(host.grid->sectionView(Section::mesh)->isVisible());
    EXPECT_TRUE(host.grid->cells(Section::mesh).empty());
    const int gradientTop = host.grid->sectionView(Section::gradient)->geometry().top();
    EXPECT_EQ(gradientTop, 0);
    EXPECT_LT(host.grid->sectionView(Section::gradient)->geometry().bottom(), host.grid->sectionView(Section::solid)->geometry().top());
    EXPECT_EQ(host.grid->sectionView(Section::solid)->geometry().bottom() + 1 + 12, host.grid->customRow()->geometry().top()) << "8 apart and 4 more";
    EXPECT_EQ(host.grid->customRow()->height(), 44);
    // Every tile a square as wide as its column.
    const BackgroundSwatchButton& first = host.tile("colorBackground_gradient_derived_0");
    EXPECT_EQ(first.width(), first.height());
    EXPECT_NEAR(first.width(), SwatchSectionView::tileSide(330), 1);
}

TEST_F(MixedColorBackgroundSwatchGridTest, SectionsCollapseToSevenAndShowMoreAndExpandIndependently)
{
    Grid::Values values;
    for (int number = 0; number < 9; ++number)
        values.meshRecommendations.push_back(meshNumber(number));
    Host host(values, executor);
    EXPECT_TRUE(host.grid->sectionView(Section::mesh)->isVisible());
    auto shown = host.shownIdentifiers(Section::mesh);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[7], "colorBackground_expand_mesh");
    EXPECT_EQ(host.tile("colorBackground_expand_mesh").accessibleName(), "Show more");
    const int collapsedHeight = host.grid->sectionView(Section::mesh)->height();
    QPointer<BackgroundSwatchButton> toggle = &host.tile("colorBackground_expand_mesh");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(host.grid->isExpanded(Section::mesh));
    EXPECT_FALSE(host.grid->isExpanded(Section::gradient));
    EXPECT_FALSE(host.grid->isExpanded(Section::solid));
    shown = host.shownIdentifiers(Section::mesh);
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[8], "colorBackground_mesh_8");
    EXPECT_EQ(shown[9], "colorBackground_collapse_mesh");
    EXPECT_EQ(host.tile("colorBackground_collapse_mesh").accessibleName(), "Show less");
    EXPECT_EQ(toggle.data(), &host.tile("colorBackground_collapse_mesh")) << "the same tile, turned over";
    driver.run(400);
    QCoreApplication::processEvents();
    EXPECT_GT(host.grid->sectionView(Section::mesh)->height(), collapsedHeight) << "a second row";
    EXPECT_EQ(host.shownIdentifiers(Section::gradient).back(), "colorBackground_expand_gradient");
    host.click("colorBackground_collapse_mesh");
    EXPECT_EQ(host.shownIdentifiers(Section::mesh).size(), 8u);
    EXPECT_FALSE(host.tile("colorBackground_expand_mesh").isSelected()) << "never selected";
    EXPECT_TRUE(host.log.empty()) << "expanding writes nothing";
}

TEST_F(MixedColorBackgroundSwatchGridTest, ASolidClickWritesTheColourBeforeTheModeAndSelectsThatTileAlone)
{
    Host host({ .showsTransparentOption = true }, executor);
    host.grid->setExpanded(Section::solid, true);
    host.click("colorBackground_solid_preset_2");
    EXPECT_EQ(host.log, (std::vector<std::string> { "solid #4A599E", "mode solid" }));
    EXPECT_TRUE(host.tile("colorBackground_solid_preset_2").isSelected());
    EXPECT_FALSE(host.tile("colorBackground_solid_transparent").isSelected());
    host.log.clear();
    host.click("colorBackground_solid_transparent");
    EXPECT_EQ(host.log, (std::vector<std::string> { "solid #000000", "mode solid" }));
    EXPECT_EQ(host.solid, (RGBAColor { 0, 0, 0, 0 }));
    EXPECT_TRUE(host.tile("colorBackground_solid_transparent").isSelected());
    Host::settle();
    for (const auto& cell : host.grid->cells(Section::solid))
        EXPECT_EQ(cell.isSelected, cell.identifier == "colorBackground_solid_transparent") << cell.identifier;
}

TEST_F(MixedColorBackgroundSwatchGridTest, GradientAndMeshTilesHandTheirUnconvertedValuesToTheHost)
{
    Host host({ .meshRecommendations = { meshNumber(4), meshNumber(5) } }, executor);
    host.grid->setExpanded(Section::gradient, true);
    host.click("colorBackground_gradient_preset_1");
    host.click("colorBackground_mesh_1");
    EXPECT_EQ(host.log, (std::vector<std::string> { "gradient #2E3873", "mesh 5" }));
    EXPECT_EQ(host.mode, CanvasBackgroundMode::preset) << "the host decides what they mean";
    EXPECT_EQ(host.tile("colorBackground_mesh_1").accessibleName(), "Mesh gradient background");
    EXPECT_EQ(host.tile("colorBackground_gradient_preset_1").accessibleName(), "Gradient background");
}

TEST_F(MixedColorBackgroundSwatchGridTest, TilesKeepTheirPlaceByIdAndAnUpdateInsideASetterIsSafe)
{
    Host host({}, executor);
    QPointer<BackgroundSwatchButton> derived = &host.tile("colorBackground_solid_derived_3");
    host.click("colorBackground_solid_derived_3");
    EXPECT_EQ(derived.data(), &host.tile("colorBackground_solid_derived_3")) << "the same tile shows the new derivation";
    Host::settle();
    EXPECT_FALSE(derived.isNull());
    // Fewer cells: the tiles beyond go once their calls have returned.
    host.values.meshRecommendations = { meshNumber(1) };
    host.grid->setValues(host.values);
    QPointer<BackgroundSwatchButton> mesh = &host.tile("colorBackground_mesh_0");
    host.values.meshRecommendations.clear();
    host.grid->setValues(host.values);
    Host::settle();
    EXPECT_TRUE(mesh.isNull());
    EXPECT_FALSE(host.grid->sectionView(Section::mesh)->isVisible());
}

TEST_F(MixedColorBackgroundSwatchGridTest, SpaceOnTheCustomRowOpensThePickerInThePreferredModeEachTime)
{
    Host host({ .activeMode = CanvasBackgroundMode::meshGradient }, executor);
    ColorBackgroundCustomRow& row = *host.grid->customRow();
    EXPECT_EQ(row.accessibleName(), "Custom background color");
    row.setFocus(Qt::TabFocusReason);
    test::sendKey(row, Qt::Key_Space);
    ASSERT_TRUE(row.isPresented());
    ASSERT_NE(row.picker(), nullptr);
    EXPECT_EQ(row.picker()->pickerMode(), ColorBackgroundPickerMode::gradient);
    row.picker()->setPickerMode(ColorBackgroundPickerMode::solid);
    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_FALSE(row.isPresented());
    QTest::mouseClick(&row, Qt::LeftButton);
    ASSERT_TRUE(row.isPresented());
    EXPECT_EQ(row.picker()->pickerMode(), ColorBackgroundPickerMode::gradient) << "a fresh picker";
    EXPECT_TRUE(host.log.empty());
    // Solid mode makes solid the preferred one.
    host.values.activeMode = CanvasBackgroundMode::solid;
    host.grid->setValues(host.values);
    row.setPresented(false);
    row.setPresented(true);
    EXPECT_EQ(row.picker()->pickerMode(), ColorBackgroundPickerMode::solid);
}

TEST_F(MixedColorBackgroundSwatchGridTest, TheCustomPopoverOpensAboveTheRowWhenThereIsNoRoomBelow)
{
    Host host({}, executor);
    // The grid low in a tall window: no room for the picker below the row, room above it.
    static_cast<QVBoxLayout*>(host.window.layout())->insertStretch(0, 10);
    QCoreApplication::processEvents();
    ASSERT_GT(host.grid->customRow()->mapTo(&host.window, QPoint()).y(), 500);
    ColorBackgroundCustomRow& row = *host.grid->customRow();
    row.setPresented(true);
    ASSERT_NE(row.popover(), nullptr);
    EXPECT_EQ(row.popover()->edge(), DSPopover::Edge::top);
    EXPECT_LE(row.popover()->geometry().bottom(), row.mapTo(&host.window, QPoint()).y());
}

TEST_F(MixedColorBackgroundSwatchGridTest, ScreenshotsCollapsedAndExpandedWithASelectedTileOfEachKind)
{
    Grid::Values values { .showsTransparentOption = true, .activeMode = CanvasBackgroundMode::solid };
    for (int number = 0; number < 10; ++number)
        values.meshRecommendations.push_back(meshNumber(number));
    Host host(values, executor, 360);
    host.click("colorBackground_solid_transparent");
    ASSERT_TRUE(host.finishRenders());
    test::saveScreenshot(host.grid->grab().toImage(), "color-background-grid-collapsed");
    EXPECT_TRUE(host.tile("colorBackground_solid_transparent").isSelected());
    host.grid->setExpanded(Section::mesh, true);
    host.grid->setExpanded(Section::gradient, true);
    host.grid->setExpanded(Section::solid, true);
    host.values.activeMode = CanvasBackgroundMode::gradient;
    host.gradient = MixedColorBackgroundSwatches::fixedGradientPresets()[3];
    host.grid->setValues(host.values);
    driver.run(400);
    QCoreApplication::processEvents();
    ASSERT_TRUE(host.finishRenders());
    test::saveScreenshot(host.grid->grab().toImage(), "color-background-grid-expanded");
    EXPECT_TRUE(host.tile("colorBackground_gradient_preset_3").isSelected());
    host.values.activeMode = CanvasBackgroundMode::meshGradient;
    host.values.meshSelection = meshNumber(2);
    host.grid->setValues(host.values);
    EXPECT_TRUE(host.tile("colorBackground_mesh_2").isSelected());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&host.tile("colorBackground_mesh_2"))->state().selected);
}

}
}
