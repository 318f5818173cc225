#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/inspector/DeviceFrameSwatch.h"
#include "app/ui/editor/inspector/InspectorBorderAdvancedControls.h"
#include "app/ui/editor/inspector/InspectorBorderControls.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorColorPopoverButton.h"
#include "app/ui/editor/inspector/InspectorFrameFitPopoverRow.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorFramePillRow.h"
#include "app/ui/editor/inspector/InspectorFrameSection.h"
#include "app/ui/editor/inspector/tests/InspectorTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCursorTile.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroup.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegment.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>

#include <limits>
#include <vector>

namespace kestrovane::InspectorFrameSectionTests {

using namespace kestrovane::test;

// The frame section over a project with the look given, counting the host's calls.
struct Section : InspectorWindow {
    int styleMutations = 0;
    int expansions = 0;
    InspectorFrameSection* section = nullptr;

    explicit Section(const std::function<void(Project&)>& change = {})
    {
        if (change)
            changeProject(change);
        section = new InspectorFrameSection(editor, [this] { ++expansions; }, [this] { ++styleMutations; }, services());
        show(*section);
    }

    const ProjectLook& look() const { return editor.project->look; }
    InspectorFrameType type() const { return section->selectedFrameType(); }

    void chooseType(InspectorFrameType type)
    {
        QTest::mouseClick(section->typeSegment().segments().at(std::size_t(type)), Qt::LeftButton);
        settle();
    }
    void tap(InspectorDeviceStyleTile tile)
    {
        QTest::mouseClick(&section->deviceTile(tile), Qt::LeftButton);
        settle();
    }
    void undo()
    {
        editor.performUndo();
        settle();
    }
    std::vector<DeviceFrameSwatch*> openColors()
    {
        if (!section->colorWell().isPresented())
            QTest::mouseClick(&section->colorWell(), Qt::LeftButton);
        settle();
        return section->colorSwatches();
    }
    static std::vector<std::string> ids(const std::vector<DeviceFrameSwatch*>& swatches)
    {
        std::vector<std::string> names;
        for (auto* swatch : swatches)
            names.push_back(swatch->objectName().toStdString());
        return names;
    }
};

void withDevice(Project& project, DeviceFrameStyle style, DeviceFrameColorway colorway)
{
    project.look.deviceFrameStyle = style;
    project.look.deviceFrameColorway = colorway;
}

TEST_F(InspectorTest, TheSegmentOffersNoneBorderAndMockupAndTheRowsFollowTheType)
{
    Section fixture;
    auto& section = *fixture.section;
    EXPECT_EQ(section.objectName(), "inspectorDesign_frame");
    const auto segments = section.typeSegment().segments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0]->objectName(), "deviceFrameType_none");
    EXPECT_EQ(segments[1]->objectName(), "deviceFrameType_border");
    EXPECT_EQ(segments[2]->objectName(), "deviceFrameType_mockup");
    EXPECT_EQ(section.typeSegment().objectName(), "deviceFrameTypeSelection_none");
    const struct {
        InspectorFrameType type;
        bool mockup, border, radius, advanced;
    } cases[] = {
        { InspectorFrameType::border, false, true, true, true },
        { InspectorFrameType::mockup, true, false, false, false },
        { InspectorFrameType::none, false, false, true, false },
    };
    EXPECT_FALSE(section.mockupControls().isVisible());
    EXPECT_FALSE(section.borderControls().isVisible());
    EXPECT_TRUE(section.radiusSlider().isVisible());
    EXPECT_TRUE(section.shadowSlider().isVisible());
    for (const auto& entry : cases) {
        fixture.chooseType(entry.type);
        EXPECT_EQ(section.typeSegment().objectName().toStdString(), "deviceFrameTypeSelection_" + std::string(rawValue(entry.type)));
        EXPECT_EQ(section.mockupControls().isVisible(), entry.mockup) << rawValue(entry.type);
        EXPECT_EQ(section.borderControls().isVisible(), entry.border) << rawValue(entry.type);
        EXPECT_EQ(section.radiusSlider().isVisible(), entry.radius) << rawValue(entry.type);
        EXPECT_EQ(section.borderAdvancedControls().isVisible(), entry.advanced) << rawValue(entry.type);
        EXPECT_TRUE(section.shadowSlider().isVisible());
    }
    // Top to bottom: the segment, the border controls, radius, shadow, the advanced controls.
    fixture.chooseType(InspectorFrameType::border);
    EXPECT_LT(section.typeSegment().y(), section.borderControls().y());
    EXPECT_LT(section.borderControls().y(), section.radiusSlider().y());
    EXPECT_LT(section.radiusSlider().y(), section.shadowSlider().y());
    EXPECT_LT(section.shadowSlider().y(), section.borderAdvancedControls().y());
}

TEST_F(InspectorTest, AWindowCaptureHasNoRadius)
{
    Section fixture([](Project& project) { project.isWindowCapture = true; });
    EXPECT_FALSE(fixture.section->radiusSlider().isVisible());
    EXPECT_TRUE(fixture.section->shadowSlider().isVisible());
}

TEST_F(InspectorTest, SelectingAFrameTypeWritesItsFieldsAsOneStepAfterTellingTheHostOnce)
{
    Section fixture([](Project& project) { project.look.contentBorderColor = { 1, 1, 1, 0 }; });
    fixture.chooseType(InspectorFrameType::none);
    EXPECT_EQ(fixture.styleMutations, 0) << "the type in effect does nothing";
    EXPECT_FALSE(fixture.editor.canUndo());

    fixture.chooseType(InspectorFrameType::border);
    EXPECT_EQ(fixture.styleMutations, 1);
    EXPECT_TRUE(fixture.look().contentBorderEnabled);
    EXPECT_DOUBLE_EQ(fixture.look().contentBorderColor.a, 0.35) << "a transparent border gets the default blend";
    EXPECT_EQ(fixture.filedUndoName(), "Frame");

    fixture.chooseType(InspectorFrameType::mockup);
    EXPECT_EQ(fixture.styleMutations, 2);
    EXPECT_FALSE(fixture.look().contentBorderEnabled);
    EXPECT_EQ(fixture.look().deviceFrameStyle, DeviceFrameStyle::macBook) << "the last device frame, a laptop at first";
    EXPECT_EQ(fixture.filedUndoName(), "Device Frame");
    EXPECT_EQ(fixture.type(), InspectorFrameType::mockup);

    fixture.chooseType(InspectorFrameType::none);
    EXPECT_EQ(fixture.styleMutations, 3);
    EXPECT_EQ(fixture.look().deviceFrameStyle, DeviceFrameStyle::none);
    EXPECT_FALSE(fixture.look().contentBorderEnabled);
    fixture.filedUndoName();

    // Each choice was one step: undo walks back through them, moving the segment with it without
    // telling the host.
    fixture.undo();
    EXPECT_EQ(fixture.look().deviceFrameStyle, DeviceFrameStyle::macBook);
    EXPECT_EQ(fixture.type(), InspectorFrameType::mockup);
    fixture.undo();
    EXPECT_EQ(fixture.look().deviceFrameStyle, DeviceFrameStyle::none);
    EXPECT_TRUE(fixture.look().contentBorderEnabled);
    EXPECT_EQ(fixture.type(), InspectorFrameType::border);
    EXPECT_EQ(fixture.section->typeSegment().objectName(), "deviceFrameTypeSelection_border");
    fixture.undo();
    EXPECT_FALSE(fixture.look().contentBorderEnabled);
    EXPECT_DOUBLE_EQ(fixture.look().contentBorderColor.a, 0);
    EXPECT_EQ(fixture.type(), InspectorFrameType::none);
    EXPECT_FALSE(fixture.editor.canUndo());
    EXPECT_EQ(fixture.styleMutations, 3);
}

TEST_F(InspectorTest, MockupWithABorderOnTurnsTheBorderOffAndKeepsTheDeviceFrame)
{
    Section fixture([](Project& project) {
        withDevice(project, DeviceFrameStyle::iPad, DeviceFrameColorway::blue);
        project.look.contentBorderEnabled = true;
    });
    EXPECT_EQ(fixture.type(), InspectorFrameType::mockup) << "a device frame means mockup, even with the border on";
    fixture.chooseType(InspectorFrameType::border);
    EXPECT_EQ(fixture.look().deviceFrameStyle, DeviceFrameStyle::none);
    EXPECT_TRUE(fixture.look().contentBorderEnabled);
    fixture.chooseType(InspectorFrameType::mockup);
    EXPECT_EQ(fixture.look().deviceFrameStyle, DeviceFrameStyle::iPad) << "the frame the project had comes back";
    EXPECT_EQ(fixture.look().deviceFrameColorway, DeviceFrameColorway::blue);
    EXPECT_FALSE(fixture.look().contentBorderEnabled);
}

TEST_F(InspectorTest, TheSectionFollowsChangesMadeElsewhereAndAnotherProjectStartsAfresh)
{
    Section fixture;
    auto& section = *fixture.section;
    // The border switched on elsewhere moves the type while there is no device frame.
    fixture.editor.look().setContentBorderEnabled(true);
    fixture.settle();
    EXPECT_EQ(fixture.type(), InspectorFrameType::border);
    section.borderAdvancedControls().toggle();
    EXPECT_TRUE(section.isBorderAdvancedExpanded());
    // A device frame set elsewhere shows the mockup and closes the disclosure.
    fixture.editor.look().setDeviceFrameStyle(DeviceFrameStyle::iPhone);
    fixture.settle();
    EXPECT_EQ(fixture.type(), InspectorFrameType::mockup);
    EXPECT_FALSE(section.isBorderAdvancedExpanded());
    // With a device frame the border switch does not move the type.
    fixture.editor.look().setContentBorderEnabled(false);
    fixture.settle();
    EXPECT_EQ(fixture.type(), InspectorFrameType::mockup);
    EXPECT_EQ(fixture.styleMutations, 0) << "none of it was the section's";

    // Another project: its own type, the disclosure closed, nothing remembered.
    fixture.changeProject([](Project& project) { withDevice(project, DeviceFrameStyle::iPhone, DeviceFrameColorway::blue); });
    fixture.openColors();
    EXPECT_FALSE(section.sessionLegacyColorways().empty());
    fixture.changeProject([](Project& project) {
        project.id = Uuid::random();
        withDevice(project, DeviceFrameStyle::none, DeviceFrameColorway::standard);
        project.look.contentBorderEnabled = true;
    });
    EXPECT_EQ(fixture.type(), InspectorFrameType::border);
    EXPECT_FALSE(section.isBorderAdvancedExpanded());
    EXPECT_TRUE(section.sessionLegacyColorways().empty());
    EXPECT_FALSE(section.colorWell().isPresented()) << "no frame, no colours";
}

TEST_F(InspectorTest, SelectingTheTypeWritesSeveralFieldsWithoutTheSegmentShowingAStateBetween)
{
    Section fixture([](Project& project) { project.look.contentBorderEnabled = true; });
    std::vector<InspectorFrameType> shown;
    Connection watch = fixture.editor.project.changes().connect([&](const Project&) { shown.push_back(fixture.type()); });
    fixture.chooseType(InspectorFrameType::mockup);
    watch.disconnect();
    ASSERT_FALSE(shown.empty());
    for (const auto type : shown)
        EXPECT_EQ(type, InspectorFrameType::mockup) << "turning the border off first never shows none";
    EXPECT_EQ(fixture.type(), InspectorFrameType::mockup);
}

TEST_F(InspectorTest, EnteringThePhoneAndTabletGroupTellsTheHostOnTheNextTurnButMovingInsideItDoesNot)
{
    Section fixture([](Project& project) { withDevice(project, DeviceFrameStyle::macBook, DeviceFrameColorway::silver); });
    EXPECT_EQ(fixture.expansions, 0) << "nothing on first show";
    QTest::mouseClick(&fixture.section->deviceTile(InspectorDeviceStyleTile::iPhone), Qt::LeftButton);
    EXPECT_EQ(fixture.expansions, 0) << "not before the next turn";
    fixture.settle();
    EXPECT_EQ(fixture.expansions, 1);
    EXPECT_TRUE(fixture.section->orientationRow().isVisible());
    fixture.tap(InspectorDeviceStyleTile::iPad);
    EXPECT_EQ(fixture.expansions, 1) << "inside the group";
    fixture.tap(InspectorDeviceStyleTile::browser);
    fixture.tap(InspectorDeviceStyleTile::iPad);
    EXPECT_EQ(fixture.expansions, 2);
}

TEST_F(InspectorTest, TheDeviceTilesSetTheirStyleInOneStepAndAnActiveTileDoesNothing)
{
    Section fixture([](Project& project) {
        withDevice(project, DeviceFrameStyle::iPadFlat, DeviceFrameColorway::silver);
        project.look.contentBorderEnabled = true;
    });
    auto& section = *fixture.section;
    const struct {
        InspectorDeviceStyleTile tile;
        const char* id;
        const char* name;
    } tiles[] = { { InspectorDeviceStyleTile::macBook, "deviceFrame_macBook", "Laptop" }, { InspectorDeviceStyleTile::browser, "deviceFrame_browser", "Browser" },
        { InspectorDeviceStyleTile::iPhone, "deviceFrame_iPhone", "Phone" }, { InspectorDeviceStyleTile::iPad, "deviceFrame_iPad", "Tablet" } };
    int previousX = -1;
    for (const auto& entry : tiles) {
        auto& tile = section.deviceTile(entry.tile);
        EXPECT_EQ(tile.objectName(), entry.id);
        EXPECT_EQ(tile.accessibleName(), entry.name);
        EXPECT_EQ(tile.isActive(), entry.tile == InspectorDeviceStyleTile::iPad) << "active for the flat look too";
        EXPECT_GT(tile.x(), previousX);
        previousX = tile.x();
    }
    EXPECT_EQ(section.deviceTiles().objectName(), "deviceFrameStyleSelection_iPadFlat");

    fixture.tap(InspectorDeviceStyleTile::iPad);
    EXPECT_EQ(fixture.styleMutations, 0);
    EXPECT_EQ(fixture.look().deviceFrameStyle, DeviceFrameStyle::iPadFlat);

    fixture.tap(InspectorDeviceStyleTile::browser);
    EXPECT_EQ(fixture.styleMutations, 1);
    EXPECT_EQ(fixture.look().deviceFrameStyle, DeviceFrameStyle::browserLight);
    EXPECT_FALSE(fixture.look().contentBorderEnabled);
    EXPECT_EQ(fixture.filedUndoName(), "Device Frame");
    fixture.undo();
    EXPECT_EQ(fixture.look().deviceFrameStyle, DeviceFrameStyle::iPadFlat);
    EXPECT_TRUE(fixture.look().contentBorderEnabled) << "one step";

    // A desktop frame shows no tile active.
    fixture.editor.look().setDeviceFrameStyle(DeviceFrameStyle::desktopDark);
    fixture.settle();
    for (const auto& entry : tiles)
        EXPECT_FALSE(section.deviceTile(entry.tile).isActive()) << entry.id;
}

TEST_F(InspectorTest, TheRowsShownFollowTheKindOfFrame)
{
    Section fixture;
    auto& section = *fixture.section;
    const struct {
        DeviceFrameStyle style;
        bool look, display, orientation;
        const char* colorLabel;
        const char* colorValue;
    } cases[] = {
        { DeviceFrameStyle::macBook, true, true, false, "Color", nullptr },
        { DeviceFrameStyle::iPhoneFlat, true, true, true, "Color", nullptr },
        { DeviceFrameStyle::iPad, true, true, true, "Color", nullptr },
        { DeviceFrameStyle::browserLight, false, false, false, "Appearance", "Light" },
        { DeviceFrameStyle::browserDark, false, false, false, "Appearance", "Dark" },
        { DeviceFrameStyle::desktopDark, false, false, false, "Appearance", "Dark" },
    };
    for (const auto& entry : cases) {
        fixture.editor.look().setDeviceFrameStyle(entry.style);
        fixture.settle();
        const std::string style(rawValue(entry.style));
        EXPECT_TRUE(section.mockupControls().isVisible()) << style;
        EXPECT_EQ(section.lookRow().isVisible(), entry.look) << style;
        EXPECT_TRUE(section.colorRow().isVisible()) << style;
        EXPECT_EQ(section.displayRow().isVisible(), entry.display) << style;
        EXPECT_EQ(section.orientationRow().isVisible(), entry.orientation) << style;
        EXPECT_EQ(section.colorRow().titleLabel()->text(), entry.colorLabel) << style;
        QAccessibleInterface* well = QAccessible::queryAccessibleInterface(&section.colorWell());
        const std::string value = entry.colorValue ? entry.colorValue : inspectorText(InspectorDeviceMockup::colorwayLabelKey(fixture.look().deviceFrameColorway, entry.style));
        EXPECT_EQ(well->text(QAccessible::Value).toStdString(), value) << style;
        EXPECT_EQ(section.colorWell().fill(), InspectorDeviceMockup::colorFill(entry.style, fixture.look().deviceFrameColorway)) << style;
    }
    EXPECT_EQ(section.lookRow().objectName(), "deviceFrameLookRow");
    EXPECT_EQ(section.colorRow().objectName(), "deviceFrameColorRow");
    EXPECT_EQ(section.orientationRow().objectName(), "deviceFrameOrientationRow");
    EXPECT_EQ(section.colorWell().objectName(), "deviceFrameColorPicker");
}

TEST_F(InspectorTest, TheColourwaySwatchesChooseWhatDiffersInOneStepEach)
{
    Section fixture([](Project& project) { withDevice(project, DeviceFrameStyle::iPad, DeviceFrameColorway::blue); });
    auto& section = *fixture.section;
    auto swatches = fixture.openColors();
    EXPECT_EQ(section.colorWell().popoverContent()->objectName(), "deviceFrameColorPopover");
    std::vector<std::string> expected;
    for (const auto colorway : availableColorways(DeviceFrameStyle::iPad))
        expected.push_back("deviceFrameColor_" + std::string(rawValue(colorway)));
    EXPECT_EQ(Section::ids(swatches), expected);
    ASSERT_EQ(swatches.size(), 4u);
    EXPECT_EQ(section.colorSwatchGrid()->objectName(), "deviceFrameColorwaySelection_blue");
    for (std::size_t index = 0; index < swatches.size(); ++index) {
        const auto colorway = availableColorways(DeviceFrameStyle::iPad)[index];
        EXPECT_EQ(swatches[index]->fill(), swatchColor(colorway, DeviceFrameStyle::iPad).normalized());
        EXPECT_EQ(swatches[index]->isSelected(), colorway == DeviceFrameColorway::blue);
        EXPECT_EQ(swatches[index]->accessibleName().toStdString(), inspectorText(displayNameKey(colorway, DeviceFrameStyle::iPad)));
    }
    QTest::mouseClick(swatches[0], Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    fixture.settle();
    EXPECT_EQ(fixture.styleMutations, 0) << "the colourway in effect does nothing";
    QTest::mouseClick(swatches[1], Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    fixture.settle();
    EXPECT_EQ(fixture.look().deviceFrameColorway, DeviceFrameColorway::purple);
    EXPECT_EQ(fixture.styleMutations, 1);
    EXPECT_EQ(fixture.filedUndoName(), "Device Frame");
    EXPECT_EQ(section.colorSwatchGrid()->objectName(), "deviceFrameColorwaySelection_purple");
    EXPECT_TRUE(section.colorSwatches().at(1)->isSelected());
}

TEST_F(InspectorTest, BrowserAndDesktopFramesOfferLightAndDarkOfTheirOwnKind)
{
    for (const auto style : { DeviceFrameStyle::browserLight, DeviceFrameStyle::desktopLight }) {
        Section fixture([style](Project& project) { withDevice(project, style, DeviceFrameColorway::standard); });
        auto swatches = fixture.openColors();
        EXPECT_EQ(Section::ids(swatches), (std::vector<std::string> { "deviceFrameBrowser_light", "deviceFrameBrowser_dark" }));
        ASSERT_EQ(swatches.size(), 2u);
        EXPECT_EQ(swatches[0]->fill(), (RGBAColor { 1, 1, 1, 1 }));
        EXPECT_EQ(swatches[1]->fill(), (RGBAColor { 0.12, 0.12, 0.13, 1 }));
        EXPECT_EQ(swatches[0]->accessibleName(), "Light");
        EXPECT_EQ(swatches[1]->accessibleName(), "Dark");
        EXPECT_TRUE(swatches[0]->isSelected());
        EXPECT_EQ(fixture.section->colorSwatchGrid()->objectName().toStdString(), "deviceFrameLightDarkVariant_" + std::string(rawValue(style)));
        QTest::mouseClick(swatches[1], Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        fixture.settle();
        const auto dark = style == DeviceFrameStyle::browserLight ? DeviceFrameStyle::browserDark : DeviceFrameStyle::desktopDark;
        EXPECT_EQ(fixture.look().deviceFrameStyle, dark);
        EXPECT_EQ(fixture.styleMutations, 1);
        EXPECT_TRUE(fixture.section->colorSwatches().at(1)->isSelected());
        EXPECT_EQ(fixture.section->colorSwatchGrid()->objectName().toStdString(), "deviceFrameLightDarkVariant_" + std::string(rawValue(dark)));
        QTest::mouseClick(fixture.section->colorSwatches().at(1), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        fixture.settle();
        EXPECT_EQ(fixture.styleMutations, 1) << "the variant in effect does nothing";
    }
}

TEST_F(InspectorTest, ALegacyColourwayStaysTheLastSwatchUntilTheStyleChanges)
{
    Section fixture([](Project& project) { withDevice(project, DeviceFrameStyle::iPhone, DeviceFrameColorway::blue); });
    auto& section = *fixture.section;
    auto offered = Section::ids({});
    for (const auto colorway : availableColorways(DeviceFrameStyle::iPhone))
        offered.push_back("deviceFrameColor_" + std::string(rawValue(colorway)));
    auto withLegacy = offered;
    withLegacy.push_back("deviceFrameColor_blue");

    auto swatches = fixture.openColors();
    EXPECT_EQ(Section::ids(swatches), withLegacy);
    EXPECT_TRUE(swatches.back()->isSelected());
    EXPECT_EQ(swatches.back()->accessibleName(), "Blue Titanium");
    EXPECT_EQ(section.sessionLegacyColorways().at(DeviceFrameStyle::iPhone), DeviceFrameColorway::blue);

    // Another colourway keeps the old finish on offer.
    QTest::mouseClick(swatches[3], Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    fixture.settle();
    EXPECT_EQ(fixture.look().deviceFrameColorway, DeviceFrameColorway::sage);
    EXPECT_EQ(Section::ids(section.colorSwatches()), withLegacy);
    EXPECT_FALSE(section.colorSwatches().back()->isSelected());
    QTest::mouseClick(section.colorSwatches().back(), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    fixture.settle();
    EXPECT_EQ(fixture.look().deviceFrameColorway, DeviceFrameColorway::blue) << "and it can be chosen again";

    // Another style forgets it.
    fixture.tap(InspectorDeviceStyleTile::iPad);
    EXPECT_TRUE(section.sessionLegacyColorways().empty());
    fixture.tap(InspectorDeviceStyleTile::iPhone);
    EXPECT_EQ(Section::ids(fixture.openColors()), offered);
}

TEST_F(InspectorTest, AnUnknownColourwayShowsNoSwatchSelectedAndIsNotWrittenBack)
{
    Section fixture([](Project& project) { withDevice(project, DeviceFrameStyle::iPad, DeviceFrameColorway::unknown); });
    for (auto* swatch : fixture.openColors())
        EXPECT_FALSE(swatch->isSelected()) << swatch->objectName().toStdString();
    EXPECT_EQ(fixture.look().deviceFrameColorway, DeviceFrameColorway::unknown);
    EXPECT_FALSE(fixture.editor.canUndo());
}

TEST_F(InspectorTest, TheOrientationRowShowsTheResolvedOrientationAndChoosingItMakesItExplicit)
{
    Section fixture([](Project& project) {
        withDevice(project, DeviceFrameStyle::iPad, DeviceFrameColorway::blue);
        project.look.deviceFrameOrientation = DeviceFrameOrientation::automatic;
    });
    auto& button = fixture.section->orientationButton();
    const auto resolved = fixture.editor.look().resolvedDeviceFrameOrientation();
    ASSERT_NE(resolved, DeviceFrameOrientation::automatic);
    EXPECT_EQ(button.selection(), resolved);
    QTest::mouseClick(&button, Qt::LeftButton);
    fixture.settle();
    auto* row = fixture.window.findChild<InspectorFrameFitPopoverRow*>(QString::fromStdString("deviceFrameOrientation_" + std::string(rawValue(resolved))));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isSelected());
    QTest::mouseClick(row, Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(fixture.look().deviceFrameOrientation, resolved) << "stored explicitly";
    EXPECT_EQ(fixture.styleMutations, 1);
    EXPECT_EQ(fixture.filedUndoName(), "Device Frame");

    fixture.section->selectOrientation(resolved);
    fixture.settle();
    EXPECT_EQ(fixture.styleMutations, 1) << "now it is the value in effect";
    const auto other = resolved == DeviceFrameOrientation::portrait ? DeviceFrameOrientation::landscape : DeviceFrameOrientation::portrait;
    fixture.section->selectOrientation(other);
    fixture.settle();
    EXPECT_EQ(fixture.look().deviceFrameOrientation, other);
    EXPECT_EQ(button.selection(), other);
}

TEST_F(InspectorTest, TheLookAndFitRowsChangeOnlyWhatDiffers)
{
    Section fixture([](Project& project) { withDevice(project, DeviceFrameStyle::macBook, DeviceFrameColorway::silver); });
    auto& section = *fixture.section;
    EXPECT_EQ(section.lookButton().valueLabel().text(), "Realistic");
    section.selectLook(DeviceFrameLook::realistic);
    section.selectFillFit(DeviceFrameContentFit::fill);
    fixture.settle();
    EXPECT_EQ(fixture.styleMutations, 0);
    section.selectLook(DeviceFrameLook::flat);
    fixture.settle();
    EXPECT_EQ(fixture.look().deviceFrameStyle, DeviceFrameStyle::macBookFlat);
    EXPECT_EQ(section.lookButton().valueLabel().text(), "Flat");
    EXPECT_TRUE(section.deviceTile(InspectorDeviceStyleTile::macBook).isActive());
    section.selectFillFit(DeviceFrameContentFit::fit);
    fixture.settle();
    EXPECT_EQ(fixture.look().deviceFrameContentFit, DeviceFrameContentFit::fit);
    EXPECT_EQ(section.fitButton().valueLabel().text(), "Fit");
    EXPECT_EQ(fixture.styleMutations, 2);
}

TEST_F(InspectorTest, RadiusAndShadowAreLiveOneStepPerDragAndShowStoredValuesClamped)
{
    Section fixture([](Project& project) {
        project.look.contentCornerRadius = std::numeric_limits<double>::quiet_NaN();
        project.look.contentShadowOpacity = 7;
    });
    auto& section = *fixture.section;
    EXPECT_EQ(section.radiusSlider().objectName(), "inspectorDesign_radius");
    EXPECT_EQ(section.shadowSlider().objectName(), "inspectorDesign_shadow");
    EXPECT_EQ(section.radiusSlider().formattedValue(), "0 px");
    EXPECT_EQ(section.shadowSlider().formattedValue(), "100%");
    EXPECT_FALSE(fixture.editor.canUndo());

    auto& interactions = fixture.editor.previewCoordinator().activePreviewInteractions;
    bool live = false;
    fixture.drag(section.radiusSlider(), 0.1, 0.5, [&] { live = interactions.contains(PreviewRefreshKind::look); });
    EXPECT_TRUE(live);
    EXPECT_TRUE(interactions.empty());
    EXPECT_TRUE(std::isfinite(fixture.look().contentCornerRadius));
    EXPECT_GT(fixture.look().contentCornerRadius, 20);
    EXPECT_EQ(section.radiusSlider().formattedValue().toStdString(), wholePixelText(fixture.look().contentCornerRadius));
    EXPECT_EQ(fixture.undoName(), "Frame");
    EXPECT_GE(fixture.styleMutations, 1);
    fixture.undo();
    EXPECT_TRUE(std::isnan(fixture.look().contentCornerRadius)) << "the whole drag is one step";

    fixture.drag(section.shadowSlider(), 0.5, 0.0);
    EXPECT_DOUBLE_EQ(fixture.look().contentShadowOpacity, 0);
    EXPECT_EQ(section.shadowSlider().formattedValue(), "0%");
    EXPECT_EQ(fixture.undoName(), "Frame");
}

// The border colour's picker lies in the window, outside the section; a colour typed into it and not
// yet committed is written as the section goes, through the section while it is still whole.
TEST_F(InspectorTest, TheSectionGoingWithAColourTypedInTheBorderPickerWritesItWhileWhole)
{
    Section fixture([](Project& project) {
        project.look.contentBorderEnabled = true;
        project.look.contentBorderStyle = ContentBorderStyle::outline;
        project.look.contentBorderColor = { 0.5, 0.1, 0.1, 0.6 };
    });
    QTest::mouseClick(&fixture.section->borderControls().colorWell(), Qt::LeftButton);
    fixture.settle();
    ASSERT_NE(fixture.section->borderControls().picker(), nullptr);
    QLineEdit* hex = fixture.section->borderControls().picker()->hexField();
    hex->setFocus();
    hex->selectAll();
    QTest::keyClicks(hex, "00FF00");
    const int mutationsBefore = fixture.styleMutations;
    delete fixture.section;
    fixture.settle();
    EXPECT_EQ(fixture.look().contentBorderColor, (RGBAColor { 0, 1, 0, 0.6 }));
    EXPECT_EQ(fixture.styleMutations, mutationsBefore + 1);
}

TEST_F(InspectorTest, TheFrameSectionAsScreenshots)
{
    const struct {
        const char* name;
        DeviceFrameStyle style;
        bool border;
    } cases[] = {
        { "frame-none", DeviceFrameStyle::none, false },
        { "frame-border", DeviceFrameStyle::none, true },
        { "frame-laptop", DeviceFrameStyle::macBook, false },
        { "frame-browser", DeviceFrameStyle::browserDark, false },
        { "frame-phone", DeviceFrameStyle::iPhone, false },
        { "frame-tablet", DeviceFrameStyle::iPadFlat, false },
        { "frame-desktop", DeviceFrameStyle::desktopLight, false },
    };
    for (const auto& entry : cases) {
        Section fixture([&](Project& project) {
            withDevice(project, entry.style, defaultColorway(entry.style));
            project.look.contentBorderEnabled = entry.border;
            project.look.contentShadowOpacity = 0.4;
            project.look.contentCornerRadius = 12;
        });
        if (entry.border) {
            fixture.section->borderAdvancedControls().toggle();
            fixture.settle();
        }
        saveInspectorScreenshot(fixture.window, entry.name);
        if (entry.style == DeviceFrameStyle::iPhone) {
            fixture.openColors();
            saveInspectorScreenshot(fixture.window, "frame-phone-colours");
        }
    }
}

}
