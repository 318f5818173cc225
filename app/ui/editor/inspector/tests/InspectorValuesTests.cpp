#include "app/model/look/ProjectLook.h"
#include "app/ui/editor/inspector/BorderColorSwatch.h"
#include "app/ui/editor/inspector/InspectorColorSwatchGrid.h"
#include "app/ui/editor/inspector/InspectorCursorSizes.h"
#include "app/ui/editor/inspector/InspectorDeviceMockup.h"
#include "app/ui/editor/inspector/InspectorFrameType.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::InspectorValuesTests {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(InspectorCursorSizesTest, TheCursorSliderShowsOneAndAHalfTimesTheScaleWithinItsBounds)
{
    const struct {
        double scale;
        double shown;
    } cases[] = {
        { 0.3, 0.75 }, { 0.5, 0.75 }, { 0.6, 0.9 }, { 1, 1.5 }, { 2, 3 }, { 4, 6 }, { 4.01, 6 }, { 5, 6 },
        // Not a number: the size of scale 1 until the first edit.
        { nan, 1.5 }, { infinity, 1.5 }, { -infinity, 1.5 },
    };
    for (const auto& entry : cases)
        EXPECT_DOUBLE_EQ(InspectorCursorSizes::cursorSliderValue(entry.scale), entry.shown) << entry.scale;
}

TEST(InspectorCursorSizesTest, TheCursorSliderStoresItsValueOverOneAndAHalfWithinTheScaleBounds)
{
    const struct {
        double shown;
        double scale;
    } cases[] = { { 0.75, 0.5 }, { 0.6, 0.5 }, { 1.5, 1 }, { 3, 2 }, { 6, 4 }, { 7.5, 4 } };
    for (const auto& entry : cases)
        EXPECT_DOUBLE_EQ(InspectorCursorSizes::cursorScale(entry.shown), entry.scale) << entry.shown;
}

TEST(InspectorCursorSizesTest, TheKeystrokeSliderShowsTheScaleWithinItsBoundsAndOneForOneThatIsNoNumber)
{
    const struct {
        double scale;
        double shown;
    } cases[] = { { 0.2, 0.5 }, { 0.5, 0.5 }, { 1.25, 1.25 }, { 2, 2 }, { 3, 2 }, { nan, 1 }, { infinity, 1 }, { -infinity, 1 } };
    for (const auto& entry : cases)
        EXPECT_DOUBLE_EQ(InspectorCursorSizes::keystrokeSliderValue(entry.scale), entry.shown) << entry.scale;
}

TEST(InspectorTextsTest, SliderValuesReadWithTheirUnits)
{
    EXPECT_EQ(multiplierText(1.5), "1.5x");
    EXPECT_EQ(multiplierText(6), "6.0x");
    EXPECT_EQ(multiplierText(0.75), "0.8x");
    EXPECT_EQ(wholePixelText(12.5), "13 px");
    EXPECT_EQ(wholePixelText(12.49), "12 px");
    EXPECT_EQ(wholePixelText(0), "0 px");
    EXPECT_EQ(percentText(0.35), "35%");
    EXPECT_EQ(percentText(0.125), "13%");
    EXPECT_EQ(percentText(1), "100%");
}

TEST(InspectorTextsTest, ABorderWeightReadsToTenthsAndWholeWeightsWithoutAFraction)
{
    const struct {
        double width;
        const char* text;
    } cases[] = {
        { 1, "1 px" }, { 3, "3 px" }, { 20, "20 px" }, { 2.3, "2.3 px" }, { 2.25, "2.3 px" }, { 2.35, "2.4 px" }, { 2.95, "3 px" }, { 2.96, "3 px" },
        { 2.04, "2 px" }, { 2.05, "2.1 px" }, { 7.5, "7.5 px" },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(borderWeightText(entry.width), entry.text) << entry.width;
}

TEST(InspectorTextsTest, DottedKeysReadAsOurOwnGenericWords)
{
    EXPECT_EQ(inspectorText("deviceFrame.macBook"), "Laptop");
    EXPECT_EQ(inspectorText("deviceFrame.iPad"), "Tablet");
    EXPECT_EQ(inspectorText("deviceFrame.iPhone"), "Phone");
    EXPECT_EQ(inspectorText("deviceFrame.browser"), "Browser");
    EXPECT_EQ(inspectorText("deviceFrame.colorLabel"), "Color");
    EXPECT_EQ(inspectorText("borderColor.graphite"), "Graphite");
    EXPECT_EQ(inspectorText("deviceFrameColor.spaceGray"), "Dark Grey");
    EXPECT_EQ(inspectorText("Remove Keystrokes"), "Remove Keystrokes") << "a plain key reads as itself";
}

TEST(BorderColorSwatchTest, ThePaletteIsWhiteSilverGraphiteBlackAndAccentInThatOrder)
{
    std::vector<std::string> ids;
    for (const auto& swatch : BorderColorSwatch::palette())
        ids.emplace_back(swatch.id);
    EXPECT_EQ(ids, (std::vector<std::string> { "white", "silver", "graphite", "black", "accent" }));
    EXPECT_EQ(BorderColorSwatch::palette()[1].color, (RGBAColor { 0.72, 0.72, 0.74, 1 }));
}

TEST(BorderColorSwatchTest, AColourMatchesASwatchWithinTwoHundredthsPerChannelWhateverItsAlpha)
{
    const struct {
        RGBAColor color;
        const char* label;
    } cases[] = {
        { { 1, 1, 1, 0.35 }, "White" },
        { { 0.981, 1, 1, 1 }, "White" },
        { { 0.98, 1, 1, 1 }, "Custom" },
        { { 0.72, 0.739, 0.74, 0 }, "Silver" },
        { { 0.34, 0.34, 0.38, 1 }, "Custom" },
        { { 0.08, 0.08, 0.09, 0.5 }, "Black" },
        { { 0.29, 0.45, 0.86, 1 }, "Accent" },
        { { 0.5, 0.1, 0.1, 1 }, "Custom" },
        // Components that are not numbers read as 0 and those out of range are clamped before matching.
        { { nan, nan, nan, nan }, "Custom" },
        { { 1.5, 2, 9, 1 }, "White" },
        { { -1, nan, 0.2, 1 }, "Custom" },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(BorderColorSwatch::label(entry.color), entry.label) << entry.color.r << " " << entry.color.g << " " << entry.color.b;
    EXPECT_EQ(BorderColorSwatch::matching({ 0.5, 0.1, 0.1, 1 }), nullptr);
}

TEST(BorderColorSwatchTest, ChoosingAColourKeepsTheBlendAndNeverTakesTheChosenAlpha)
{
    const RGBAColor white { 1, 1, 1, 1 };
    EXPECT_EQ(BorderColorSwatch::choosing(white, { 0.2, 0.2, 0.2, 0.6 }), (RGBAColor { 1, 1, 1, 0.6 }));
    EXPECT_EQ(BorderColorSwatch::choosing({ 1, 0, 0, 0.1 }, { 0.2, 0.2, 0.2, 0.6 }), (RGBAColor { 1, 0, 0, 0.6 })) << "the chosen alpha is not used";
    EXPECT_EQ(BorderColorSwatch::choosing(white, { 0.2, 0.2, 0.2, 0 }), (RGBAColor { 1, 1, 1, 0.35 })) << "a transparent border gets the default blend";
    EXPECT_EQ(BorderColorSwatch::choosing(white, { 0.2, 0.2, 0.2, -1 }), (RGBAColor { 1, 1, 1, 0.35 }));
    EXPECT_EQ(BorderColorSwatch::choosing(white, { 1, 1, 1, 0.6 }), std::nullopt) << "the colour in effect writes nothing";
    EXPECT_EQ(BorderColorSwatch::choosing({ 1, 1, 1, 0.2 }, { 1, 1, 1, 0.6 }), std::nullopt);
    EXPECT_EQ(BorderColorSwatch::choosing(white, { 0.2, 0.2, 0.2, nan }), (RGBAColor { 1, 1, 1, 1 })) << "an alpha that is no number shows, and keeps, as 1";
}

TEST(InspectorColorSwatchGridTest, TheGridIsOneColumnOfThirtyPointsPerItemEightApart)
{
    EXPECT_EQ(InspectorColorSwatchGrid::widthFor(0), 30);
    EXPECT_EQ(InspectorColorSwatchGrid::widthFor(1), 30);
    EXPECT_EQ(InspectorColorSwatchGrid::widthFor(2), 68);
    EXPECT_EQ(InspectorColorSwatchGrid::widthFor(5), 182);
}

TEST(InspectorFrameTypeTest, TheTypeFollowsTheDeviceFrameFirstThenTheBorderSwitch)
{
    const struct {
        DeviceFrameStyle style;
        bool borderEnabled;
        InspectorFrameType type;
    } cases[] = {
        { DeviceFrameStyle::none, false, InspectorFrameType::none },
        { DeviceFrameStyle::none, true, InspectorFrameType::border },
        { DeviceFrameStyle::iPhone, false, InspectorFrameType::mockup },
        { DeviceFrameStyle::iPhone, true, InspectorFrameType::mockup },
        { DeviceFrameStyle::browserDark, true, InspectorFrameType::mockup },
        { DeviceFrameStyle::desktopLight, false, InspectorFrameType::mockup },
    };
    for (const auto& entry : cases) {
        ProjectLook look;
        look.deviceFrameStyle = entry.style;
        look.contentBorderEnabled = entry.borderEnabled;
        EXPECT_EQ(frameType(look), entry.type) << rawValue(entry.style) << " " << entry.borderEnabled;
    }
}

TEST(InspectorDeviceMockupTest, EachTileIsActiveForItsRealisticAndFlatLookAndNoneForTheDesktop)
{
    const auto& tiles = InspectorDeviceMockup::tiles();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0].tile, InspectorDeviceStyleTile::macBook);
    EXPECT_EQ(tiles[1].tile, InspectorDeviceStyleTile::browser);
    EXPECT_EQ(tiles[2].tile, InspectorDeviceStyleTile::iPhone);
    EXPECT_EQ(tiles[3].tile, InspectorDeviceStyleTile::iPad);
    EXPECT_EQ(tiles[1].style, DeviceFrameStyle::browserLight) << "the browser tile sets the light browser";
    const struct {
        DeviceFrameStyle style;
        int activeTile;
    } cases[] = {
        { DeviceFrameStyle::macBook, 0 }, { DeviceFrameStyle::macBookFlat, 0 }, { DeviceFrameStyle::browserLight, 1 }, { DeviceFrameStyle::browserDark, 1 },
        { DeviceFrameStyle::iPhone, 2 }, { DeviceFrameStyle::iPhoneFlat, 2 }, { DeviceFrameStyle::iPad, 3 }, { DeviceFrameStyle::iPadFlat, 3 },
        { DeviceFrameStyle::desktopLight, -1 }, { DeviceFrameStyle::desktopDark, -1 }, { DeviceFrameStyle::none, -1 },
    };
    for (const auto& entry : cases) {
        for (int index = 0; index < 4; ++index)
            EXPECT_EQ(InspectorDeviceMockup::isTileActive(tiles[std::size_t(index)], entry.style), index == entry.activeTile) << rawValue(entry.style) << " " << index;
    }
}

TEST(InspectorDeviceMockupTest, ALegacyColourwayIsTheProjectsOwnFirstThenTheRememberedOneAndComesLast)
{
    // The phone still draws the older finishes but no longer offers them.
    SessionLegacyColorways session;
    EXPECT_EQ(InspectorDeviceMockup::legacyColorway(DeviceFrameStyle::iPhone, DeviceFrameColorway::sage, session), std::nullopt) << "offered";
    EXPECT_EQ(InspectorDeviceMockup::legacyColorway(DeviceFrameStyle::iPhone, DeviceFrameColorway::unknown, session), std::nullopt)
        << "an unknown colourway is not the style's";
    EXPECT_EQ(InspectorDeviceMockup::legacyColorway(DeviceFrameStyle::iPhone, DeviceFrameColorway::blue, session), DeviceFrameColorway::blue);

    EXPECT_TRUE(InspectorDeviceMockup::rememberLegacyColorwayIfNeeded(DeviceFrameStyle::iPhone, DeviceFrameColorway::blue, session));
    EXPECT_FALSE(InspectorDeviceMockup::rememberLegacyColorwayIfNeeded(DeviceFrameStyle::iPhone, DeviceFrameColorway::blue, session)) << "known already";
    EXPECT_FALSE(InspectorDeviceMockup::rememberLegacyColorwayIfNeeded(DeviceFrameStyle::iPhone, DeviceFrameColorway::sage, session));
    EXPECT_EQ(session.at(DeviceFrameStyle::iPhone), DeviceFrameColorway::blue);
    // Moved on to an offered colourway, the remembered one stays the last swatch.
    auto expected = availableColorways(DeviceFrameStyle::iPhone);
    expected.push_back(DeviceFrameColorway::blue);
    EXPECT_EQ(InspectorDeviceMockup::displayedColorways(DeviceFrameStyle::iPhone, DeviceFrameColorway::sage, session), expected);
    // The project's own legacy colourway goes before the remembered one.
    expected.back() = DeviceFrameColorway::black;
    EXPECT_EQ(InspectorDeviceMockup::displayedColorways(DeviceFrameStyle::iPhone, DeviceFrameColorway::black, session), expected);
    EXPECT_EQ(InspectorDeviceMockup::displayedColorways(DeviceFrameStyle::iPad, DeviceFrameColorway::blue, session), availableColorways(DeviceFrameStyle::iPad));
}

TEST(InspectorDeviceMockupTest, ThePhonesLegacyFinishesReadAsTitaniumAndOtherColourwaysByTheirOwnKey)
{
    const struct {
        DeviceFrameColorway colorway;
        DeviceFrameStyle style;
        std::string_view key;
    } cases[] = {
        { DeviceFrameColorway::standard, DeviceFrameStyle::iPhone, "deviceFrameColor.naturalTitanium" },
        { DeviceFrameColorway::blue, DeviceFrameStyle::iPhone, "deviceFrameColor.blueTitanium" },
        { DeviceFrameColorway::white, DeviceFrameStyle::iPhone, "deviceFrameColor.whiteTitanium" },
        { DeviceFrameColorway::black, DeviceFrameStyle::iPhone, "deviceFrameColor.blackTitanium" },
        { DeviceFrameColorway::sage, DeviceFrameStyle::iPhone, displayNameKey(DeviceFrameColorway::sage, DeviceFrameStyle::iPhone) },
        { DeviceFrameColorway::blue, DeviceFrameStyle::iPad, displayNameKey(DeviceFrameColorway::blue, DeviceFrameStyle::iPad) },
        { DeviceFrameColorway::spaceGray, DeviceFrameStyle::macBook, displayNameKey(DeviceFrameColorway::spaceGray, DeviceFrameStyle::macBook) },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(InspectorDeviceMockup::colorwayLabelKey(entry.colorway, entry.style), entry.key) << rawValue(entry.colorway) << " " << rawValue(entry.style);
}

TEST(InspectorDeviceMockupTest, WindowFramesShowLightOrDarkAndDevicesTheirColourwaysSwatch)
{
    EXPECT_EQ(InspectorDeviceMockup::currentColorLabel(DeviceFrameStyle::browserLight, DeviceFrameColorway::standard), "Light");
    EXPECT_EQ(InspectorDeviceMockup::currentColorLabel(DeviceFrameStyle::browserDark, DeviceFrameColorway::standard), "Dark");
    EXPECT_EQ(InspectorDeviceMockup::currentColorLabel(DeviceFrameStyle::desktopDark, DeviceFrameColorway::standard), "Dark");
    EXPECT_EQ(InspectorDeviceMockup::colorFill(DeviceFrameStyle::browserLight, DeviceFrameColorway::standard), (RGBAColor { 1, 1, 1, 1 }));
    EXPECT_EQ(InspectorDeviceMockup::colorFill(DeviceFrameStyle::desktopDark, DeviceFrameColorway::standard), (RGBAColor { 0.12, 0.12, 0.13, 1 }));
    EXPECT_EQ(InspectorDeviceMockup::colorFill(DeviceFrameStyle::iPad, DeviceFrameColorway::purple), swatchColor(DeviceFrameColorway::purple, DeviceFrameStyle::iPad));

    EXPECT_EQ(InspectorDeviceMockup::variantStyle(InspectorLightDarkVariant::dark, DeviceFrameStyle::browserLight), DeviceFrameStyle::browserDark);
    EXPECT_EQ(InspectorDeviceMockup::variantStyle(InspectorLightDarkVariant::light, DeviceFrameStyle::browserDark), DeviceFrameStyle::browserLight);
    EXPECT_EQ(InspectorDeviceMockup::variantStyle(InspectorLightDarkVariant::dark, DeviceFrameStyle::desktopLight), DeviceFrameStyle::desktopDark);
    EXPECT_EQ(InspectorDeviceMockup::variantStyle(InspectorLightDarkVariant::light, DeviceFrameStyle::desktopDark), DeviceFrameStyle::desktopLight);
}

TEST(InspectorDeviceMockupTest, OnlyDevicesHaveALookAndOnlyPhonesAndTabletsTurn)
{
    EXPECT_EQ(InspectorDeviceMockup::currentLook(DeviceFrameStyle::macBookFlat), DeviceFrameLook::flat);
    EXPECT_EQ(InspectorDeviceMockup::currentLook(DeviceFrameStyle::iPad), DeviceFrameLook::realistic);
    EXPECT_EQ(InspectorDeviceMockup::currentLook(DeviceFrameStyle::browserLight), std::nullopt);
    EXPECT_EQ(InspectorDeviceMockup::currentLook(DeviceFrameStyle::desktopDark), std::nullopt);
    for (const auto style : { DeviceFrameStyle::iPhone, DeviceFrameStyle::iPhoneFlat, DeviceFrameStyle::iPad, DeviceFrameStyle::iPadFlat })
        EXPECT_TRUE(InspectorDeviceMockup::isRotatable(style)) << rawValue(style);
    for (const auto style : { DeviceFrameStyle::none, DeviceFrameStyle::macBook, DeviceFrameStyle::browserDark, DeviceFrameStyle::desktopLight })
        EXPECT_FALSE(InspectorDeviceMockup::isRotatable(style)) << rawValue(style);
}

}
