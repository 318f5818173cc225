#include "app/model/project/AppPreferences.h"

#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace kestrovane;

namespace {

DefaultsData bytes(std::string_view text)
{
    return DefaultsData(text.begin(), text.end());
}

}

TEST(AppPreferences, VideoAnnotationEntranceReadsOnlyTheExactNames)
{
    using Entrance = VideoAnnotationTiming::Entrance;
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        Entrance expected;
    };
    const std::vector<Case> cases = {
        { "missing", std::nullopt, Entrance::automatic },
        { "fade", "fade", Entrance::fade },
        { "none", "none", Entrance::none },
        { "auto", "auto", Entrance::automatic },
        { "upper case", "FADE", Entrance::automatic },
        { "unknown word", "x", Entrance::automatic },
        { "empty", "", Entrance::automatic },
        { "padded", " none", Entrance::automatic },
        { "a Boolean", true, Entrance::automatic },
        { "the name as data", bytes("none"), Entrance::automatic },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder;
        const auto file = folder / "standard.json";
        if (testCase.stored)
            UserDefaults(file).set("annotation.video.entrance", *testCase.stored);

        EXPECT_EQ(AppPreferences::videoAnnotationEntrance(UserDefaults(file)), testCase.expected);
    }
}

TEST(AppPreferences, SwitchesThatDefaultOnAreOnUnlessSwitchedOff)
{
    struct Switch {
        const char* key;
        bool (*read)(const DefaultsReading&);
    };
    const Switch switches[] = {
        { "screenshot.textRecognition.enabled", AppPreferences::screenshotTextRecognitionEnabled },
        { "diagnostics.reportingEnabled", AppPreferences::diagnosticsReportingEnabled },
        { "FollowCameraZoomEnabled", AppPreferences::followCameraZoomEnabled },
    };
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        bool expected;
    };
    const std::vector<Case> cases = {
        { "missing", std::nullopt, true },
        { "on", true, true },
        { "off", false, false },
        { "a word", "false", true },
        { "a number", 0.0, true },
    };
    for (const auto& preference : switches) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(preference.key) + ": " + testCase.name);
            test::TemporaryDirectory folder;
            const auto file = folder / "standard.json";
            if (testCase.stored)
                UserDefaults(file).set(preference.key, *testCase.stored);

            EXPECT_EQ(preference.read(UserDefaults(file)), testCase.expected);
        }
    }
}

TEST(AppPreferences, AStoredEntranceIsItsRawValueAndReadsBack)
{
    using Entrance = VideoAnnotationTiming::Entrance;
    const std::pair<Entrance, const char*> cases[] = {
        { Entrance::automatic, "auto" }, { Entrance::fade, "fade" }, { Entrance::none, "none" } };
    for (const auto& [entrance, raw] : cases) {
        SCOPED_TRACE(raw);
        test::TemporaryDirectory folder;
        UserDefaults defaults(folder / "standard.json");
        AppPreferences::setVideoAnnotationEntrance(entrance, defaults);

        EXPECT_EQ(defaults.stringValue("annotation.video.entrance"), std::optional<std::string>(raw));
        EXPECT_EQ(AppPreferences::videoAnnotationEntrance(UserDefaults(folder / "standard.json")), entrance);
    }
}

TEST(AppPreferences, EachAnnotationColorSlotReadsItsOwnStoredColor)
{
    using Slot = AppPreferences::AnnotationColorSlot;
    struct Case {
        const char* name;
        Slot slot;
        const char* storedKey;
    };
    // Colours that earlier runs stored must keep loading into the same slots.
    const std::vector<Case> cases = {
        { "text", Slot::text, "annotation.color.text" },
        { "number", Slot::number, "annotation.color.number" },
        { "arrow", Slot::arrow, "annotation.color.arrow" },
        { "rectangle", Slot::rectangle, "annotation.color.rectangle" },
        { "ellipse", Slot::ellipse, "annotation.color.ellipse" },
        { "line", Slot::line, "annotation.color.line" },
        { "freehand", Slot::freehand, "annotation.color.freehand" },
    };
    ASSERT_EQ(cases.size(), allCases<Slot>().size());

    test::TemporaryDirectory folder;
    const auto file = folder / "standard.json";
    {
        UserDefaults writer(file);
        for (std::size_t index = 0; index < cases.size(); ++index)
            writer.set(cases[index].storedKey, bytes(R"({"r":1,"g":)" + std::to_string(index) + R"(,"b":0,"a":1})"));
    }
    const UserDefaults reader(file);

    std::set<std::string_view> keys;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& testCase = cases[index];
        SCOPED_TRACE(testCase.name);
        const auto key = AppPreferences::annotationColorKey(testCase.slot);
        EXPECT_TRUE(keys.insert(key).second);
        EXPECT_EQ(reader.dataValue(key), bytes(R"({"r":1,"g":)" + std::to_string(index) + R"(,"b":0,"a":1})"));
        EXPECT_EQ(enumFromRawValue<Slot>(key), testCase.slot);
    }
}
