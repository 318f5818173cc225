#include "app/model/project/AppPreferences.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace appPreferencesTests {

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

namespace {

// One accessor read as text, so that one table covers Booleans, countdowns and names alike.
struct Accessor {
    const char* key;
    std::string (*read)(UserDefaults&);
};

std::string text(bool value) { return value ? "true" : "false"; }

const std::vector<Accessor>& accessors()
{
    static const std::vector<Accessor> all = {
        { "capturesSystemAudio", [](UserDefaults& d) { return text(AppPreferences::capturesSystemAudio(d)); } },
        { "capturesMicrophone", [](UserDefaults& d) { return text(AppPreferences::capturesMicrophone(d)); } },
        { "recording.keystrokes.enabled", [](UserDefaults& d) { return text(AppPreferences::recordsKeystrokes(d)); } },
        { "screenshot.textRecognition.enabled", [](UserDefaults& d) { return text(AppPreferences::screenshotTextRecognitionEnabled(d)); } },
        { "FollowCameraZoomEnabled", [](UserDefaults& d) { return text(AppPreferences::followCameraZoomEnabled(d)); } },
        { "automation.serverEnabled", [](UserDefaults& d) { return text(AppPreferences::automationServerEnabled(d)); } },
        { "diagnostics.reportingEnabled", [](UserDefaults& d) { return text(AppPreferences::diagnosticsReportingEnabled(d)); } },
        { "recording.bar.keptVisible", [](UserDefaults& d) { return text(AppPreferences::keepsRecordingBarVisible(d)); } },
        { "recordingStartDelaySeconds", [](UserDefaults& d) { return std::to_string(AppPreferences::recordingStartDelaySeconds(d)); } },
        { "screenshotStartDelaySeconds", [](UserDefaults& d) { return std::to_string(AppPreferences::screenshotStartDelaySeconds(d)); } },
        { "screenshotHistoryRetentionDays",
            [](UserDefaults& d) { return std::to_string(static_cast<int>(AppPreferences::screenshotHistoryRetention(d))); } },
        { "filenameName.screenshot",
            [](UserDefaults& d) { return AppPreferences::filenameName(AppPreferences::FilenameKind::screenshot, d); } },
        { "filenameName.recording",
            [](UserDefaults& d) { return AppPreferences::filenameName(AppPreferences::FilenameKind::recording, d); } },
    };
    return all;
}

}

TEST(AppPreferences, EveryAccessorReadsItsTableDefaultForUnusableValues)
{
    struct Case {
        const char* key;
        std::optional<DefaultsValue> stored;
        const char* expected;
        bool keptAfterReading = true;
    };
    const std::vector<Case> cases = {
        // Booleans: a Boolean or the integers 0 and 1; other kinds give the default.
        { "capturesSystemAudio", std::nullopt, "false" },
        { "capturesSystemAudio", true, "true" },
        { "capturesSystemAudio", 1, "true" },
        { "capturesSystemAudio", 2, "false" },
        { "capturesSystemAudio", "true", "false" },
        { "capturesMicrophone", std::nullopt, "false" },
        { "capturesMicrophone", DefaultsValue(std::int64_t { 1 }), "true" },
        { "capturesMicrophone", 1.0, "false" },
        { "recording.keystrokes.enabled", std::nullopt, "true" },
        { "recording.keystrokes.enabled", 0, "false" },
        { "recording.keystrokes.enabled", DefaultsArray { false }, "true" },
        { "screenshot.textRecognition.enabled", -1, "true" },
        { "FollowCameraZoomEnabled", false, "false" },
        { "automation.serverEnabled", std::nullopt, "false" },
        { "automation.serverEnabled", true, "true" },
        { "automation.serverEnabled", "1", "false" },
        { "diagnostics.reportingEnabled", 0, "false" },
        { "recording.bar.keptVisible", std::nullopt, "false" },
        { "recording.bar.keptVisible", true, "true" },
        { "recording.bar.keptVisible", "true", "false" },
        // Countdowns: only 0, 3 and 5 count; a whole double converts, text never does.
        { "recordingStartDelaySeconds", std::nullopt, "0" },
        { "recordingStartDelaySeconds", 3, "3" },
        { "recordingStartDelaySeconds", 5, "5" },
        { "recordingStartDelaySeconds", 4, "0" },
        { "recordingStartDelaySeconds", "3", "0" },
        { "recordingStartDelaySeconds", 3.0, "3" },
        { "recordingStartDelaySeconds", 3.5, "0" },
        { "recordingStartDelaySeconds", true, "0" },
        { "screenshotStartDelaySeconds", 5.0, "5" },
        { "screenshotStartDelaySeconds", -3, "0" },
        { "screenshotStartDelaySeconds", 1e300, "0" },
        // Retention: an unusable stored value is read as 30 days and removed.
        { "screenshotHistoryRetentionDays", std::nullopt, "30", false },
        { "screenshotHistoryRetentionDays", 0, "0" },
        { "screenshotHistoryRetentionDays", 7, "7" },
        { "screenshotHistoryRetentionDays", 30, "30" },
        { "screenshotHistoryRetentionDays", 7.0, "7" },
        { "screenshotHistoryRetentionDays", 14, "30", false },
        { "screenshotHistoryRetentionDays", "7", "30", false },
        { "screenshotHistoryRetentionDays", false, "30", false },
        // File-name bases: trimmed; blank or another kind gives the default.
        { "filenameName.screenshot", std::nullopt, "Kestrovane" },
        { "filenameName.screenshot", "  Shot \n", "Shot" },
        { "filenameName.screenshot", " \t\n", "Kestrovane" },
        { "filenameName.recording", 42, "Kestrovane" },
        { "filenameName.recording", "Demo", "Demo" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.key) + " " + (testCase.stored ? "stored" : "absent") + " -> " + testCase.expected);
        const Accessor* accessor = nullptr;
        for (const auto& candidate : accessors()) {
            if (std::string_view(candidate.key) == testCase.key)
                accessor = &candidate;
        }
        ASSERT_NE(accessor, nullptr);
        test::TemporaryDirectory folder;
        UserDefaults defaults(folder / "standard.json");
        if (testCase.stored)
            defaults.set(testCase.key, *testCase.stored);

        EXPECT_EQ(accessor->read(defaults), testCase.expected);
        EXPECT_EQ(defaults.value(testCase.key), testCase.keptAfterReading ? testCase.stored : std::nullopt);
        EXPECT_EQ(defaults.keys().size(), testCase.stored && testCase.keptAfterReading ? 1u : 0u);
    }
}

TEST(AppPreferences, FilenameNameIsStoredTrimmedAndTheDefaultOrBlankRemovesIt)
{
    struct Case {
        const char* name;
        std::optional<std::string> stored;
    };
    const std::vector<Case> cases = {
        { "Demo ", "Demo" },
        { "\n Clip\t", "Clip" },
        { "  Kestrovane  ", std::nullopt },
        { "Kestrovane", std::nullopt },
        { "kestrovane", "kestrovane" },
        { " \n", std::nullopt },
        { "", std::nullopt },
    };
    for (auto kind : { AppPreferences::FilenameKind::screenshot, AppPreferences::FilenameKind::recording }) {
        const char* key = kind == AppPreferences::FilenameKind::screenshot ? "filenameName.screenshot" : "filenameName.recording";
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(key) + " '" + testCase.name + "'");
            test::TemporaryDirectory folder;
            UserDefaults defaults(folder / "standard.json");
            defaults.set(key, "Earlier");
            AppPreferences::setFilenameName(testCase.name, kind, defaults);
            EXPECT_EQ(defaults.stringValue(key), testCase.stored);
            EXPECT_EQ(AppPreferences::filenameName(kind, defaults), testCase.stored.value_or("Kestrovane"));
        }
    }
}

// Saves go where the folder is: a missing Pictures folder is named, never made, and the home folder
// takes its place; a chosen folder is the person's, missing or not.
TEST(AppPreferences, ScreenshotSaveFolderIsTheFolderSavesActuallyGoTo)
{
    test::TemporaryDirectory folder;
    const auto home = folder / "home";
    const auto config = folder / "config";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(home / "Images");
    struct Case {
        const char* name;
        std::optional<std::string> chosen;
        const char* userDirs; // nullptr: none
        AppPreferences::ScreenshotSaveFolder expected;
    };
    const std::vector<Case> cases = {
        { "the Pictures folder exists", std::nullopt, "XDG_PICTURES_DIR=\"$HOME/Images\"\n", { home / "Images", std::nullopt } },
        { "no Pictures folder", std::nullopt, nullptr, { home, home / "Pictures" } },
        { "the named Pictures folder is missing", std::nullopt, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", { home, home / "Bilder" } },
        { "a chosen folder, even missing", (folder / "Shots").string(), nullptr, { folder / "Shots" / "", std::nullopt } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::remove(config / "user-dirs.dirs");
        if (testCase.userDirs)
            std::ofstream(config / "user-dirs.dirs") << testCase.userDirs;
        Paths::ScopedOverrides overrides({ .home = home, .configHome = config });
        UserDefaults defaults(folder / "standard.json");
        defaults.remove("screenshotSaveDirectory");
        if (testCase.chosen)
            AppPreferences::setScreenshotSaveDirectory(*testCase.chosen, defaults);
        EXPECT_EQ(AppPreferences::screenshotSaveFolder(defaults), testCase.expected);
    }
    EXPECT_FALSE(std::filesystem::exists(home / "Pictures")) << "a missing Pictures folder is never made";
    EXPECT_FALSE(std::filesystem::exists(folder / "Shots"));
}

TEST(AppPreferences, ScreenshotSaveDirectoryIsTheStoredFolderElseThePictures)
{
    test::TemporaryDirectory folder;
    const auto config = folder / "config";
    std::filesystem::create_directories(config);
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        const char* userDirs; // nullptr: none
        std::filesystem::path expected;
    };
    const std::vector<Case> cases = {
        { "stored file URL", "file:///data/My%20Shots/", nullptr, "/data/My Shots/" },
        { "absent, no user dirs", std::nullopt, nullptr, "/home/ann/Pictures" },
        { "absent, user dirs", std::nullopt, "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_PICTURES_DIR=\"$HOME/Images\"\n", "/home/ann/Images" },
        { "absent, user dirs without pictures", std::nullopt, "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "/home/ann/Pictures" },
        { "a plain path is no URL", "/data/shots", nullptr, "/home/ann/Pictures" },
        { "another scheme", "https://example.com/a", nullptr, "/home/ann/Pictures" },
        { "another host", "file://server/a", nullptr, "/home/ann/Pictures" },
        { "not text", 7, nullptr, "/home/ann/Pictures" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::remove(config / "user-dirs.dirs");
        if (testCase.userDirs)
            std::ofstream(config / "user-dirs.dirs") << testCase.userDirs;
        Paths::ScopedOverrides overrides({ .home = "/home/ann", .configHome = config });
        UserDefaults defaults(folder / "standard.json");
        if (testCase.stored)
            defaults.set("screenshotSaveDirectory", *testCase.stored);
        else
            defaults.remove("screenshotSaveDirectory");
        EXPECT_EQ(AppPreferences::screenshotSaveDirectory(defaults), testCase.expected);
        EXPECT_EQ(AppPreferences::chosenScreenshotSaveDirectory(defaults).has_value(), testCase.name == std::string("stored file URL"));
    }
}

TEST(AppPreferences, KeyTableNamesEachKeyOnceWithItsStoredKind)
{
    using Key = AppPreferences::Key;
    using Kind = AppPreferences::StoredKind;
    const std::vector<std::pair<const char*, Kind>> expected = {
        { "screenshotSaveDirectory", Kind::fileUrl }, { "filenameName.screenshot", Kind::string },
        { "filenameName.recording", Kind::string }, { "capturesSystemAudio", Kind::boolean },
        { "capturesMicrophone", Kind::boolean }, { "recording.microphone.deviceUniqueID", Kind::string },
        { "recording.keystrokes.enabled", Kind::boolean }, { "screenshot.textRecognition.enabled", Kind::boolean },
        { "FollowCameraZoomEnabled", Kind::boolean }, { "recordingStartDelaySeconds", Kind::integer },
        { "screenshotStartDelaySeconds", Kind::integer }, { "screenshotHistoryRetentionDays", Kind::integer },
        { "hotkey.area.keyCode", Kind::integer }, { "hotkey.area.modifiers", Kind::integer },
        { "hotkey.toolbar.keyCode", Kind::integer }, { "hotkey.toolbar.modifiers", Kind::integer },
        { "hotkey.recordingPause.keyCode", Kind::integer }, { "hotkey.recordingPause.modifiers", Kind::integer },
        { "hotkey.recordingStop.keyCode", Kind::integer }, { "hotkey.recordingStop.modifiers", Kind::integer },
        { "annotation.color.text", Kind::data }, { "annotation.color.number", Kind::data },
        { "annotation.color.arrow", Kind::data }, { "annotation.color.rectangle", Kind::data },
        { "annotation.color.ellipse", Kind::data }, { "annotation.color.line", Kind::data },
        { "annotation.color.freehand", Kind::data }, { "annotation.video.entrance", Kind::string },
        { "automation.serverEnabled", Kind::boolean }, { "diagnostics.reportingEnabled", Kind::boolean },
        { "recording.bar.keptVisible", Kind::boolean },
    };
    const auto keys = allCases<Key>();
    ASSERT_EQ(keys.size(), expected.size());
    for (std::size_t index = 0; index < keys.size(); ++index) {
        SCOPED_TRACE(expected[index].first);
        EXPECT_EQ(rawValue(keys[index]), expected[index].first);
        EXPECT_EQ(AppPreferences::storedKind(keys[index]), expected[index].second);
    }
    EXPECT_EQ(static_cast<int>(AppPreferences::ScreenshotHistoryRetention::sevenDays), 7);
    EXPECT_EQ(static_cast<int>(AppPreferences::ScreenshotHistoryRetention::thirtyDays), 30);
    EXPECT_EQ(static_cast<int>(AppPreferences::ScreenshotHistoryRetention::never), 0);
}

}
