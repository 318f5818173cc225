#include "app/model/coding/PersistedEnumDecoder.h"
#include "app/model/coding/PersistedEnumEncoder.h"
#include "app/model/export/ExportSettings.h"
#include "app/model/look/CanvasBackground.h"
#include "app/model/tests/ModelTestSupport.h"

namespace persistedEnumCodingTests {

using namespace kestrovane;

namespace {

// A record with one required-with-fallback and one optional enumeration, as the project has them.
struct Settings {
    CanvasBackgroundMode mode = CanvasBackgroundMode::solid;
    std::optional<ImageExportScalePreset> scale;
    PersistedEnumRawValueTable unknownRawValues;

    static Settings decode(const nlohmann::json& value)
    {
        KeyedReader reader(value, { "project" });
        PersistedEnumDecoder enums(reader);
        Settings settings;
        settings.mode = enums.decode("canvasBackgroundMode", CanvasBackgroundMode::solid);
        settings.scale = enums.decodeIfPresent<ImageExportScalePreset>("lastImageExportScalePreset");
        settings.unknownRawValues = enums.takeUnknownValues();
        return settings;
    }

    nlohmann::json encode() const
    {
        nlohmann::json object;
        KeyedWriter writer(object);
        PersistedEnumEncoder enums(writer, unknownRawValues);
        enums.encode(mode, "canvasBackgroundMode");
        enums.encodeIfPresent(scale, "lastImageExportScalePreset");
        return object;
    }
};

}

TEST(PersistedEnumCoding, UnrecognisedStringIsWrittenBackWhileTheFallbackIsHeld)
{
    auto settings = Settings::decode(parseJson(R"({"canvasBackgroundMode": "aurora"})"));
    EXPECT_EQ(settings.mode, CanvasBackgroundMode::solid);
    EXPECT_EQ(settings.unknownRawValues.at("canvasBackgroundMode"), (PersistedEnumRawValue { "aurora", "solid", std::nullopt }));
    EXPECT_EQ(settings.encode().dump(), R"({"canvasBackgroundMode":"aurora"})");

    settings.mode = CanvasBackgroundMode::gradient;
    EXPECT_EQ(settings.encode()["canvasBackgroundMode"], "gradient");

    settings.mode = CanvasBackgroundMode::solid;
    EXPECT_EQ(settings.encode()["canvasBackgroundMode"], "aurora");
    EXPECT_EQ(settings.unknownRawValues.size(), 1u);
}

TEST(PersistedEnumCoding, OptionalWithoutFallbackStaysNoneAndWritesTheStringUntilSet)
{
    auto settings = Settings::decode(parseJson(R"({"lastImageExportScalePreset": "8x"})"));
    EXPECT_EQ(settings.scale, std::nullopt);
    EXPECT_EQ(settings.unknownRawValues.at("lastImageExportScalePreset"), (PersistedEnumRawValue { "8x", std::nullopt, std::nullopt }));
    EXPECT_EQ(settings.encode()["lastImageExportScalePreset"], "8x");

    settings.scale = ImageExportScalePreset::two;
    EXPECT_EQ(settings.encode()["lastImageExportScalePreset"], "2x");
}

TEST(PersistedEnumCoding, AbsentNullAndKnownValuesRecordNothing)
{
    for (const char* text : { "{}", R"({"canvasBackgroundMode": null, "lastImageExportScalePreset": null})",
             R"({"canvasBackgroundMode": "mesh", "lastImageExportScalePreset": "0.5x"})" }) {
        SCOPED_TRACE(text);
        auto settings = Settings::decode(parseJson(text));
        EXPECT_TRUE(settings.unknownRawValues.empty());
    }
    auto mesh = Settings::decode(parseJson(R"({"canvasBackgroundMode": "mesh"})"));
    EXPECT_EQ(mesh.mode, CanvasBackgroundMode::meshGradient);
    // An absent optional writes nothing at all.
    EXPECT_FALSE(mesh.encode().contains("lastImageExportScalePreset"));
}

TEST(PersistedEnumCoding, AMemberThatIsNotAStringFailsTheRecordNamingTheKey)
{
    for (const char* text : { R"({"canvasBackgroundMode": 3})", R"({"canvasBackgroundMode": {"x": 1}})",
             R"({"canvasBackgroundMode": ["solid"]})", R"({"canvasBackgroundMode": true})" }) {
        SCOPED_TRACE(text);
        auto error = codingFailure([&] { Settings::decode(parseJson(text)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), CodingError::Kind::typeMismatch);
        EXPECT_EQ(error->codingPath(), (CodingPath { "project", "canvasBackgroundMode" }));
    }
}

TEST(PersistedEnumCoding, ALaterUnrecognisedStringReplacesTheEarlierEntry)
{
    auto value = parseJson(R"({"a": "first", "b": "second"})");
    KeyedReader reader(value);
    PersistedEnumDecoder enums(reader);
    enums.decode("a", CanvasBackgroundMode::solid);
    enums.remember("a", { "replaced", "preset", std::nullopt });
    EXPECT_EQ(enums.unknownValues().at("a").rawValue, "replaced");
}

TEST(PersistedEnumCoding, WriteBackNeedsBothFallbackAndContextToMatch)
{
    PersistedEnumRawValueTable table { { "deviceFrameColorway", { "graphite", "standard", "none" } } };
    struct Case {
        const char* name;
        std::optional<std::string_view> current;
        std::optional<std::string_view> context;
        std::optional<std::string> written;
    };
    const Case cases[] = {
        { "both match", "standard", "none", "graphite" },
        { "context changed", "standard", "macBook", "standard" },
        { "context missing", "standard", std::nullopt, "standard" },
        { "value changed", "silver", "none", "silver" },
        { "no value", std::nullopt, "none", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        nlohmann::json object;
        KeyedWriter writer(object);
        PersistedEnumEncoder enums(writer, table);
        enums.encodeRawValueIfPresent(testCase.current, "deviceFrameColorway", testCase.context);
        if (testCase.written)
            EXPECT_EQ(object["deviceFrameColorway"], *testCase.written);
        else
            EXPECT_FALSE(object.contains("deviceFrameColorway"));
    }
}

TEST(PersistedEnumCoding, AnEntryWithoutFallbackWritesBackOnlyForNoValue)
{
    PersistedEnumRawValueTable table { { "cameraPlanSource", { "predicted", std::nullopt, std::nullopt } } };
    nlohmann::json object;
    KeyedWriter writer(object);
    PersistedEnumEncoder enums(writer, table);
    enums.encodeRawValueIfPresent(std::nullopt, "cameraPlanSource", std::nullopt);
    EXPECT_EQ(object["cameraPlanSource"], "predicted");
    enums.encodeRawValueIfPresent("authored", "cameraPlanSource", std::nullopt);
    EXPECT_EQ(object["cameraPlanSource"], "authored");
}

TEST(PersistedEnumCoding, ResolveMayAcceptOlderSpellings)
{
    auto value = parseJson(R"({"canvasBackgroundPreset": "aqua2", "other": "aqua9"})");
    KeyedReader reader(value);
    PersistedEnumDecoder enums(reader);
    EXPECT_EQ(enums.decode("canvasBackgroundPreset", CanvasBackgroundPreset::shadow6, canvasBackgroundPresetPersistedValue),
        CanvasBackgroundPreset::aqua4);
    EXPECT_EQ(enums.decode("other", CanvasBackgroundPreset::shadow6, canvasBackgroundPresetPersistedValue),
        CanvasBackgroundPreset::shadow6);
    EXPECT_EQ(enums.unknownValues().size(), 1u);
    EXPECT_EQ(enums.unknownValues().at("other").fallbackRawValue, "shadow6");
}

}
