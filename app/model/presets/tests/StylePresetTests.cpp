#include "app/model/presets/StylePresetSelection.h"
#include "app/model/presets/StylePresetSnapshot.h"
#include "app/model/presets/UserStylePreset.h"
#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/ProjectTestSupport.h"
#include "platform/log/Log.h"

namespace stylePresetTests {

using namespace kestrovane;

namespace {

StylePresetSnapshot richSnapshot()
{
    StylePresetSnapshot snapshot;
    snapshot.exportPreset = ExportPreset::square1x1;
    snapshot.look.canvasBackgroundMode = CanvasBackgroundMode::meshGradient;
    snapshot.look.canvasGradientColors = std::vector<RGBAColor> { { 1, 0, 0, 1 }, { 0, 0, 1, 1 } };
    CanvasMeshGradient mesh;
    mesh.baseColor = { 0.1, 0.1, 0.1, 1 };
    mesh.softness = 0.4;
    mesh.seed = 42;
    mesh.nodes = { { 0.2, 0.3, { 0.9, 0.9, 0.9, 1 }, 1 }, { 0.7, 0.6, { 0.1, 0.2, 0.3, 1 }, 2 } };
    snapshot.look.canvasMeshGradient = mesh;
    snapshot.look.canvasCustomBackgroundURL = Url::fileUrl("/home/me/Pictures/sky.png");
    snapshot.look.deviceFrameStyle = DeviceFrameStyle::iPhone;
    snapshot.look.deviceFrameColorway = DeviceFrameColorway::sage;
    snapshot.look.contentBorderStyle = ContentBorderStyle::matte;
    snapshot.cursorStyle = CursorStyle::circle;
    return snapshot;
}

// The smallest snapshot object a reader accepts.
nlohmann::json minimalSnapshotJson()
{
    return parseJson(R"({"canvasScale": 0.9, "canvasBackground": {"r": 0, "g": 0, "b": 0},
        "canvasBackgroundMode": "solid", "canvasGradientPreset": "ocean", "canvasGradientAngle": 90,
        "canvasBackgroundPreset": "aqua4", "canvasBackgroundBlurRadius": 20, "contentShadowEnabled": false,
        "contentShadowOpacity": 0, "contentShadowRadius": 0, "contentShadowOffsetY": 0, "contentCornerRadius": 8,
        "contentBorderEnabled": true, "contentBorderWidth": 2, "contentBorderColor": {"r": 1, "g": 1, "b": 1},
        "cursorEnabled": true, "cursorStyle": "dot", "cursorScale": 1.5, "clickHighlightEnabled": false,
        "clickHighlightColor": {"r": 1, "g": 1, "b": 0}})");
}

std::string dataText(const UserDefaults& defaults, const std::string& key)
{
    auto data = defaults.dataValue(key);
    return data ? std::string(data->begin(), data->end()) : std::string();
}

UserStylePreset preset(const char* name)
{
    return { Uuid::random(), name, StylePresetSnapshot {}, 100.25, 200.5 };
}

}

TEST(StylePresetSnapshot, MissingOptionalKeysTakeTheirFallbacks)
{
    auto snapshot = StylePresetSnapshot::decode(minimalSnapshotJson());
    EXPECT_EQ(snapshot.exportPreset, ExportPreset::automatic);
    EXPECT_EQ(snapshot.look.contentBorderStyle, ContentBorderStyle::outline);
    EXPECT_EQ(snapshot.look.deviceFrameStyle, DeviceFrameStyle::none);
    EXPECT_EQ(snapshot.look.deviceFrameContentFit, DeviceFrameContentFit::fill);
    EXPECT_EQ(snapshot.look.deviceFrameOrientation, DeviceFrameOrientation::automatic);
    EXPECT_EQ(snapshot.look.deviceFrameColorway, DeviceFrameColorway::standard);
    EXPECT_EQ(snapshot.look.deviceFrameContentOffsetX, 0);
    EXPECT_EQ(snapshot.look.deviceFrameTilt, DeviceFrameTilt::none);
    EXPECT_EQ(snapshot.look.canvasGradientPreset, CanvasGradientPreset::ocean);
    EXPECT_EQ(snapshot.cursorStyle, CursorStyle::dot);
    EXPECT_TRUE(snapshot.look.canvasCustomBackgroundURLs.empty());
}

TEST(StylePresetSnapshot, OffsetsClampAndTheColourwayFollowsTheStyle)
{
    auto json = minimalSnapshotJson();
    json["deviceFrameContentOffsetX"] = 3.5;
    json["deviceFrameContentOffsetY"] = -2;
    json["deviceFrameStyle"] = "iPhone";
    json["deviceFrameColorway"] = "purple";
    json["deviceFrameTilt"] = "up";
    json["exportPreset"] = "1080\u00D71920 (9:16)";
    json["futureKey"] = 1;
    auto snapshot = StylePresetSnapshot::decode(json);
    EXPECT_EQ(snapshot.look.deviceFrameContentOffsetX, 1);
    EXPECT_EQ(snapshot.look.deviceFrameContentOffsetY, -1);
    EXPECT_EQ(snapshot.look.deviceFrameColorway, DeviceFrameColorway::aluminumBlack);
    EXPECT_EQ(snapshot.look.deviceFrameTilt, DeviceFrameTilt::none);
    EXPECT_EQ(snapshot.exportPreset, ExportPreset::vertical9x16);
    EXPECT_FALSE(StylePresetSnapshot::encode(snapshot).contains("futureKey"));
}

TEST(StylePresetSnapshot, StrictEnumerationsAndMissingRequiredKeysFail)
{
    auto with = [](const char* key, nlohmann::json value) {
        auto json = minimalSnapshotJson();
        json[key] = value;
        return json;
    };
    const JsonFailureCase cases[] = {
        { "unknown cursor", with("cursorStyle", "sparkle"), CodingError::Kind::dataCorrupted, { "cursorStyle" } },
        { "unknown gradient", with("canvasGradientPreset", "sunset"), CodingError::Kind::dataCorrupted, { "canvasGradientPreset" } },
        { "unknown border", with("contentBorderStyle", "double"), CodingError::Kind::dataCorrupted, { "contentBorderStyle" } },
        { "numeric mode", with("canvasBackgroundMode", 1), CodingError::Kind::typeMismatch, { "canvasBackgroundMode" } },
        { "no canvas scale", withoutKey(minimalSnapshotJson(), "canvasScale"), CodingError::Kind::keyNotFound, { "canvasScale" } },
        { "null cursor scale", with("cursorScale", nullptr), CodingError::Kind::valueNotFound, { "cursorScale" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        expectCodingFailure([&] { StylePresetSnapshot::decode(testCase.json); }, testCase.kind, testCase.path);
    }
}

TEST(StylePresetSnapshot, WritesTwentyNineToThirtyTwoKeysAndReadsThemBack)
{
    auto plain = StylePresetSnapshot::encode(StylePresetSnapshot {});
    EXPECT_EQ(plain.size(), 29u);
    auto snapshot = richSnapshot();
    auto written = StylePresetSnapshot::encode(snapshot);
    EXPECT_EQ(written.size(), 32u);
    EXPECT_EQ(written["canvasBackgroundMode"], "mesh");
    auto read = StylePresetSnapshot::decode(written);
    EXPECT_EQ(read, snapshot);
    EXPECT_EQ(hashValue(read), hashValue(snapshot));
}

TEST(StylePresetSnapshot, ApplyingKeepsTheProjectsPicturesAndCornerRadius)
{
    TestPreferences preferences;
    Project project = makeProject(preferences.defaults);
    auto snapshot = richSnapshot();
    snapshot.look.contentCornerRadius = 30;
    Url sky = *snapshot.look.canvasCustomBackgroundURL;
    Url sea = Url::fileUrl("/home/me/Pictures/sea.png");

    project.look.canvasCustomBackgroundURLs = { sky, sea };
    snapshot.apply(project, false);
    EXPECT_EQ(project.look.canvasCustomBackgroundURLs, (std::vector<Url> { sky, sea }));
    EXPECT_EQ(project.lastExportPreset, ExportPreset::square1x1);
    EXPECT_EQ(project.look.contentCornerRadius, 30);
    EXPECT_EQ(project.look.deviceFrameStyle, DeviceFrameStyle::iPhone);
    EXPECT_LE(project.look.canvasScale, 0.92);

    project.look.canvasCustomBackgroundURLs = { sea };
    project.isWindowCapture = true;
    project.look.contentCornerRadius = 11;
    snapshot.apply(project, false);
    EXPECT_EQ(project.look.canvasCustomBackgroundURLs, (std::vector<Url> { sea, sky }));
    EXPECT_EQ(project.look.contentCornerRadius, 11);
}

TEST(StylePresetSnapshot, CursorFieldsMoveOnlyWhenAsked)
{
    TestPreferences preferences;
    Project project = makeProject(preferences.defaults);
    auto snapshot = richSnapshot();
    snapshot.cursorEnabled = false;
    snapshot.cursorScale = 2.5;
    snapshot.clickHighlightEnabled = true;
    snapshot.clickHighlightColor = { 1, 0, 0, 1 };
    Project untouched = project;
    snapshot.apply(project, false);
    EXPECT_EQ(project.cursorEnabled, untouched.cursorEnabled);
    EXPECT_EQ(project.cursorStyle, untouched.cursorStyle);
    EXPECT_EQ(project.cursorScale, untouched.cursorScale);
    EXPECT_EQ(project.clickHighlightEnabled, untouched.clickHighlightEnabled);
    EXPECT_EQ(project.clickHighlightColor, untouched.clickHighlightColor);
    snapshot.apply(project, true);
    EXPECT_EQ(project.cursorStyle, CursorStyle::circle);
    EXPECT_EQ(project.cursorScale, 2.5);
    EXPECT_EQ(project.clickHighlightColor, (RGBAColor { 1, 0, 0, 1 }));
}

TEST(StylePresetSnapshot, ThumbnailBackgroundFollowsTheMode)
{
    using namespace CanvasPolishBackground;
    StylePresetSnapshot snapshot;
    auto& look = snapshot.look;
    look.canvasGradientPreset = CanvasGradientPreset::ember;
    look.canvasBackgroundMode = CanvasBackgroundMode::image;
    look.canvasBackgroundBlurRadius = 33;
    auto blur = std::get<Blur>(snapshot.thumbnailBackground());
    EXPECT_EQ(blur.radius, 33);
    EXPECT_EQ(blur.fallbackColors, canvasGradientPresetColors(CanvasGradientPreset::ember));

    look.canvasBackgroundMode = CanvasBackgroundMode::meshGradient;
    EXPECT_EQ(std::get<Gradient>(snapshot.thumbnailBackground()).colors, canvasGradientPresetColors(CanvasGradientPreset::ember));
    snapshot = richSnapshot();
    auto mesh = std::get<Gradient>(snapshot.thumbnailBackground());
    EXPECT_EQ(mesh.colors, (std::vector<RGBAColor> { { 0.9, 0.9, 0.9, 1 }, { 0.1, 0.2, 0.3, 1 } }));

    snapshot.look.canvasBackgroundMode = CanvasBackgroundMode::preset;
    EXPECT_TRUE(std::holds_alternative<Solid>(snapshot.thumbnailBackground()));
    snapshot.look.canvasCustomBackgroundURL.reset();
    EXPECT_EQ(std::get<Preset>(snapshot.thumbnailBackground()).preset, snapshot.look.canvasBackgroundPreset);
    snapshot.look.canvasBackgroundMode = CanvasBackgroundMode::solid;
    EXPECT_EQ(std::get<Solid>(snapshot.thumbnailBackground()).color, snapshot.look.canvasBackground);
}

TEST(UserStylePresetStore, ListsRoundTripThroughTheDefaults)
{
    TestPreferences preferences;
    EXPECT_TRUE(UserStylePresetStore::load(preferences.defaults).empty());
    std::vector<UserStylePreset> presets { preset("Style 1"), preset("Launch deck") };
    presets[1].snapshot = richSnapshot();
    ASSERT_TRUE(UserStylePresetStore::save(presets, preferences.defaults));
    EXPECT_EQ(UserStylePresetStore::load(preferences.defaults), presets);

    auto stored = parseJson(dataText(preferences.defaults, UserStylePresetStore::key));
    EXPECT_EQ(stored[0]["id"], presets[0].id.string());
    EXPECT_EQ(stored[0]["createdAt"], 100.25);
    EXPECT_EQ(stored[0]["snapshot"]["exportPreset"], "auto");
}

TEST(UserStylePresetStore, AnUndecodableListLoadsEmptyAndIsKeptAsideBeforeASave)
{
    TestPreferences preferences;
    std::vector<UserStylePreset> presets { preset("Mine") };
    ASSERT_TRUE(UserStylePresetStore::save(presets, preferences.defaults));
    auto stored = parseJson(dataText(preferences.defaults, UserStylePresetStore::key));
    stored[0]["snapshot"]["cursorStyle"] = "sparkle";
    std::string newer = stored.dump();
    preferences.defaults.set(UserStylePresetStore::key, DefaultsData(newer.begin(), newer.end()));

    EXPECT_TRUE(UserStylePresetStore::load(preferences.defaults).empty());
    std::vector<LogRecord> lines;
    {
        ScopedLogCapture capture([&](const LogRecord& record) { lines.push_back(record); });
        ASSERT_TRUE(UserStylePresetStore::save({ preset("Fresh") }, preferences.defaults));
    }
    std::vector<std::string> asideKeys;
    for (const auto& key : preferences.defaults.keys()) {
        if (key.starts_with(std::string(UserStylePresetStore::key) + ".unreadable."))
            asideKeys.push_back(key);
    }
    ASSERT_EQ(asideKeys.size(), 1u);
    EXPECT_EQ(dataText(preferences.defaults, asideKeys[0]), newer);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(UserStylePresetStore::load(preferences.defaults)[0].name, "Fresh");

    // A readable list is simply replaced.
    ASSERT_TRUE(UserStylePresetStore::save({}, preferences.defaults));
    EXPECT_EQ(preferences.defaults.keys().size(), 2u);
}

TEST(UserStylePresetStore, GarbageInTheStoreLoadsAsAnEmptyList)
{
    TestPreferences preferences;
    const std::string inputs[] = { "not json", "{}", "[1]", R"([{"id": "x"}])" };
    for (const auto& text : inputs) {
        SCOPED_TRACE(text);
        preferences.defaults.set(UserStylePresetStore::key, DefaultsData(text.begin(), text.end()));
        EXPECT_TRUE(UserStylePresetStore::load(preferences.defaults).empty());
    }
    preferences.defaults.set(UserStylePresetStore::key, "a string, not data");
    EXPECT_TRUE(UserStylePresetStore::load(preferences.defaults).empty());
}

TEST(UserStylePresetStore, APresetWithANonFiniteNumberIsNotWritten)
{
    TestPreferences preferences;
    std::vector<UserStylePreset> presets { preset("Kept") };
    ASSERT_TRUE(UserStylePresetStore::save(presets, preferences.defaults));
    auto broken = presets;
    broken[0].snapshot.cursorScale = std::numeric_limits<double>::infinity();
    std::vector<LogRecord> lines;
    {
        ScopedLogCapture capture([&](const LogRecord& record) { lines.push_back(record); });
        EXPECT_FALSE(UserStylePresetStore::save(broken, preferences.defaults));
    }
    EXPECT_EQ(UserStylePresetStore::load(preferences.defaults), presets);
    EXPECT_EQ(lines.size(), 1u);
}

TEST(UserStylePresetStore, DefaultNamesSkipTakenOnes)
{
    EXPECT_EQ(UserStylePresetStore::defaultName({}), "Style 1");
    EXPECT_EQ(UserStylePresetStore::defaultName({ preset("Style 1"), preset("Style 3") }), "Style 2");
    EXPECT_EQ(UserStylePresetStore::defaultName({ preset("style 1") }), "Style 1");
    EXPECT_EQ(UserStylePresetStore::formattedDefaultName("Stil %d", 4), "Stil 4");
    for (const char* unsafe : { "%s %d", "Stil %d %d", "Stil", "Stil %n", "%" }) {
        SCOPED_TRACE(unsafe);
        EXPECT_EQ(UserStylePresetStore::formattedDefaultName(unsafe, 2), "Style 2");
    }
}

TEST(StylePresetSelection, AnUntouchedProjectStartsOnTheOriginalLook)
{
    TestPreferences preferences;
    Project project = makeProject(preferences.defaults);
    project.look.canvasScale = 1.00005;
    project.look.canvasBackgroundMode = CanvasBackgroundMode::solid;
    project.look.canvasBackground = { 0, 0, 0, 1 };
    project.look.contentShadowEnabled = false;
    project.look.contentShadowOpacity = project.look.contentShadowRadius = project.look.contentShadowOffsetY = 0;
    project.look.contentCornerRadius = 0;
    auto original = StylePresetSelection::builtIn(CanvasPolishPreset::original);
    EXPECT_EQ(StylePresetSelection::initial(project), original);

    Project padded = project;
    padded.look.canvasScale = 0.92;
    EXPECT_EQ(StylePresetSelection::initial(padded), std::nullopt);

    Project window = project;
    window.mediaKind = MediaKind::screenshot;
    window.isWindowCapture = true;
    EXPECT_EQ(StylePresetSelection::initial(window), std::nullopt);
    window.look.canvasBackground = { 0, 0, 0, 0 };
    EXPECT_EQ(StylePresetSelection::initial(window), original);

    Project picture = project;
    picture.look.canvasBackgroundMode = CanvasBackgroundMode::preset;
    picture.look.canvasBackgroundPreset = CanvasBackgroundPreset::shadow6;
    EXPECT_EQ(StylePresetSelection::initial(picture), original);
    picture.look.canvasCustomBackgroundURL = Url::fileUrl("/tmp/a.png");
    EXPECT_EQ(StylePresetSelection::initial(picture), std::nullopt);
}

TEST(StylePresetSelection, EqualSelectionsHashAlike)
{
    Uuid id = Uuid::random();
    EXPECT_EQ(hashValue(StylePresetSelection::saved(id)), hashValue(StylePresetSelection::saved(id)));
    EXPECT_NE(StylePresetSelection::saved(id), StylePresetSelection::saved(Uuid::random()));
    EXPECT_NE(StylePresetSelection::builtIn(CanvasPolishPreset::docs), StylePresetSelection::builtIn(CanvasPolishPreset::soft));
    StylePresetMenuOption save { StylePresetMenuOption::SaveCurrent {} };
    EXPECT_NE(save, (StylePresetMenuOption { StylePresetSelection::Saved { id } }));
}

}
