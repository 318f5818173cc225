#include "app/automation/router/AutomationCommandRouterRecordStart.h"

#include "app/automation/router/tests/CommandCaseTable.h"
#include "app/model/project/AppPreferences.h"
#include "app/storage/tests/TemporaryPreferences.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::automationCommandRouterRecordStartTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;
using Target = RecordStartTarget;

constexpr const char* atMostOne = R"( accepts at most one of "windowId", "area", or "displayId")";
constexpr const char* wholeWindowID = R"( "windowId" must be a whole window id from record.targets)";
constexpr const char* wholeDisplayID = R"( "displayId" must be a whole display id from record.targets)";
constexpr const char* notBoth = R"( accepts either "windowArea" or "excludeTitleBar", not both)";
constexpr const char* windowAreaNeedsWindow = R"( "windowArea" also requires the "windowId" of the window it is inside)";
constexpr const char* titleBarNeedsWindow = R"( "excludeTitleBar" applies only to a "windowId" target)";
constexpr const char* titleBarBoolean = R"( "excludeTitleBar" must be a boolean)";
constexpr const char* windowAreaNumbers =
    R"( "windowArea" must supply numeric x, y, w and h in points inside the window, origin at its top-left corner)";
constexpr const char* windowAreaRange = R"( "windowArea" must have x and y of 0 or more and a width and height greater than 0)";
constexpr const char* areaNumbers = R"( "area" must supply numeric x, y, w and h in global top-left points)";

json windowArea(double x, double y, double width, double height)
{
    return { { "x", x }, { "y", y }, { "width", width }, { "height", height } };
}

TEST(AutomationCommandRouterRecordStart, CaptureTargetsResolveOrAreRefusedUnderTheCommandsName)
{
    struct Case {
        const char* name;
        json request;
        // Either the target or the refusal's sentence after the command's name.
        std::optional<Target> target;
        const char* refusal = nullptr;
    };
    const Case cases[] = {
        { "nothing names a target", json::object(), Target { Target::MainDisplay {} } },
        { "null keys count as absent", { { "windowId", nullptr }, { "displayId", nullptr }, { "area", nullptr }, { "excludeTitleBar", nullptr } },
            Target { Target::MainDisplay {} } },
        { "window and display", { { "windowId", 7 }, { "displayId", 1 } }, std::nullopt, atMostOne },
        { "display and a top-level x", { { "displayId", 1 }, { "x", 3 } }, std::nullopt, atMostOne },
        { "window and an unusable area", { { "windowId", 7 }, { "area", "screen" } }, std::nullopt, atMostOne },
        { "whole window", { { "windowId", 7 } }, Target { Target::Window { 7, std::nullopt } } },
        { "largest window id", { { "windowId", 4294967295.0 } }, Target { Target::Window { 4294967295u, std::nullopt } } },
        { "window id as text", { { "windowId", " 42 " } }, Target { Target::Window { 42, std::nullopt } } },
        { "fractional window id", { { "windowId", 7.5 } }, std::nullopt, wholeWindowID },
        { "negative window id", { { "windowId", -1 } }, std::nullopt, wholeWindowID },
        { "window id past 32 bits", { { "windowId", 4294967296 } }, std::nullopt, wholeWindowID },
        { "Boolean window id", { { "windowId", true } }, std::nullopt, wholeWindowID },
        { "title bar without a window", { { "excludeTitleBar", true } }, std::nullopt, titleBarNeedsWindow },
        { "title bar kept", { { "windowId", 7 }, { "excludeTitleBar", false } }, Target { Target::Window { 7, std::nullopt } } },
        { "title bar cut off", { { "windowId", 7 }, { "excludeTitleBar", true } },
            Target { Target::Window { 7, WindowCaptureCrop::excludeTitleBar() } } },
        { "title bar as a lenient word", { { "windowId", 7 }, { "excludeTitleBar", "yes" } },
            Target { Target::Window { 7, WindowCaptureCrop::excludeTitleBar() } } },
        { "title bar not a Boolean", { { "windowId", 7 }, { "excludeTitleBar", 2 } }, std::nullopt, titleBarBoolean },
        { "window area", { { "windowId", 7 }, { "windowArea", { { "x", 0 }, { "y", 5 }, { "w", 100 }, { "h", 50 } } } },
            Target { Target::Window { 7, WindowCaptureCrop::windowArea(Rect { 0, 5, 100, 50 }) } } },
        { "window area of height 0", { { "windowId", 7 }, { "windowArea", windowArea(0, 0, 100, 0) } }, std::nullopt, windowAreaRange },
        { "window area left of the window", { { "windowId", 7 }, { "windowArea", windowArea(-1, 0, 100, 10) } }, std::nullopt, windowAreaRange },
        { "window area not an object", { { "windowId", 7 }, { "windowArea", "top" } }, std::nullopt, windowAreaNumbers },
        { "window area without a height", { { "windowId", 7 }, { "windowArea", { { "x", 0 }, { "y", 0 }, { "w", 10 } } } }, std::nullopt,
            windowAreaNumbers },
        { "window area and title bar", { { "windowId", 7 }, { "windowArea", windowArea(0, 0, 10, 10) }, { "excludeTitleBar", true } }, std::nullopt,
            notBoth },
        { "window area without a window", { { "windowArea", windowArea(0, 0, 10, 10) } }, std::nullopt, windowAreaNeedsWindow },
        { "window area beside a display", { { "displayId", 1 }, { "windowArea", windowArea(0, 0, 10, 10) } }, std::nullopt, windowAreaNeedsWindow },
        { "display", { { "displayId", 3 } }, Target { Target::Display { 3 } } },
        { "fractional display id", { { "displayId", 1.25 } }, std::nullopt, wholeDisplayID },
        { "nested area", { { "area", { { "x", -20 }, { "y", 10 }, { "w", 300 }, { "h", 200 } } } },
            Target { Target::Area { AutomationRectInfo { -20, 10, 300, 200 } } } },
        { "top-level area, empty size kept for the conversion to judge", { { "x", 1 }, { "y", 2 }, { "width", 0 }, { "height", 4 } },
            Target { Target::Area { AutomationRectInfo { 1, 2, 0, 4 } } } },
        { "area of texts that are no numbers", { { "area", { { "x", "left" }, { "y", "top" }, { "w", "wide" }, { "h", "tall" } } } },
            std::nullopt, areaNumbers },
        { "area text spelling infinity", { { "area", { { "x", "inf" }, { "y", 0 }, { "w", 10 }, { "h", 10 } } } }, std::nullopt, areaNumbers },
    };
    for (const auto* command : { "record.start", "shot" }) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(command) + ": " + testCase.name);
            const auto resolution = captureTarget(testCase.request, command);
            if (testCase.target)
                EXPECT_EQ(resolution, RecordStartTargetResolution(*testCase.target));
            else
                EXPECT_EQ(resolution, RecordStartTargetResolution(RecordStartRejection { std::string(command) + testCase.refusal }));
        }
    }
}

TEST(AutomationCommandRouterRecordStart, TargetsDescribeThemselvesWithoutGeometry)
{
    const std::pair<Target, const char*> cases[] = {
        { Target { Target::Display { 5 } }, "display(5)" },
        { Target { Target::Window { 9, std::nullopt } }, "window(9)" },
        { Target { Target::Window { 9, WindowCaptureCrop::excludeTitleBar() } }, "window(9, excludeTitleBar)" },
        { Target { Target::Window { 9, WindowCaptureCrop::windowArea(Rect { 1, 2, 3, 4 }) } }, "window(9, windowArea)" },
        { Target { Target::Area { AutomationRectInfo { 1, 2, 3, 4 } } }, "area" },
        { Target { Target::MainDisplay {} }, "mainDisplay" },
    };
    for (const auto& [target, description] : cases) {
        SCOPED_TRACE(description);
        EXPECT_EQ(target.logDescription(), description);
    }
}

TEST(AutomationCommandRouterRecordStart, KeystrokeOverrideNeedsAJsonBooleanAndThePreferenceForTrue)
{
    constexpr const char* notBoolean = R"(record.start "keystrokes" must be a JSON boolean)";
    constexpr const char* needsSetting =
        R"(record.start "keystrokes": true requires the user to enable Automatically record shortcuts in Kestrovane Settings first)";
    struct Case {
        const char* name;
        json request;
        bool preference;
        RecordStartKeystrokeResolution expected;
    };
    const Case cases[] = {
        { "absent follows the preference", json::object(), false, std::optional<bool>() },
        { "false with the preference off", { { "keystrokes", false } }, false, std::optional(false) },
        { "false with the preference on", { { "keystrokes", false } }, true, std::optional(false) },
        { "true with the preference on", { { "keystrokes", true } }, true, std::optional(true) },
        { "true with the preference off", { { "keystrokes", true } }, false, RecordStartRejection { needsSetting } },
        { "one is no JSON Boolean", { { "keystrokes", 1 } }, true, RecordStartRejection { notBoolean } },
        { "a word is no JSON Boolean", { { "keystrokes", "true" } }, true, RecordStartRejection { notBoolean } },
        { "null is refused", { { "keystrokes", nullptr } }, true, RecordStartRejection { notBoolean } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(recordStartKeystrokeOverride(testCase.request, testCase.preference), testCase.expected);
    }
}


// A window-list entry under the keys the window server's list uses.
json listEntry(std::uint32_t number, const char* owner, const char* title, Rect bounds, int layer = 0)
{
    json entry { { "number", number }, { "layer", layer }, { "onScreen", true },
        { "bounds", { { "X", bounds.x }, { "Y", bounds.y }, { "Width", bounds.width }, { "Height", bounds.height } } } };
    if (owner)
        entry["owner"] = owner;
    if (title)
        entry["title"] = title;
    return entry;
}

TEST(AutomationCommandRouterRecordStart, RecordStartRefusesReadsStartsAndReportsWhatItCaptured)
{
    using enum AutomationWireCommand;
    using namespace test;
    const std::string fallback = "2023-11-14T22:13:20.000Z";
    const json started { { "ok", true }, { "recording", true }, { "startedAt", fallback } };
    const auto with = [](json reply, const json& members) {
        reply.update(members);
        return reply;
    };
    const auto recording = [](RecordingCommandHandlers& h) { h.startedStatus = AutomationRecordingStatus { .isRecording = true }; };
    const auto okStart = [](const char* target) { return okLine("record.start", std::string("target=") + target + " recording=true"); };
    const std::vector<std::string> mainDisplayCalls { "automationDisplayTargets", "automationStartDisplayRecording id=1 keystrokes=none",
        "automationWindowSourceRect" };
    const std::vector<CommandCase> cases = {
        { "a device source starts nothing", recordStart, { { "source", "Device" } }, {},
            refusalReply(R"(record.start does not support Device recordings; "keystrokes" applies only to display, window, and area targets)"), {} },
        { "two targets start nothing", recordStart, { { "windowId", 7 }, { "displayId", 1 } }, {},
            refusalReply(R"(record.start accepts at most one of "windowId", "area", or "displayId")"), {} },
        { "a fractional window starts nothing", recordStart, { { "windowId", 7.5 } }, {},
            refusalReply(R"(record.start "windowId" must be a whole window id from record.targets)"), {} },
        { "keystrokes that are no JSON Boolean", recordStart, { { "keystrokes", 1 } }, {},
            refusalReply(R"(record.start "keystrokes" must be a JSON boolean)"), {} },
        { "keystrokes true while the preference is off", recordStart, { { "keystrokes", true } }, {},
            refusalReply(R"(record.start "keystrokes": true requires the user to enable Automatically record shortcuts in Kestrovane Settings first)"), {},
            [](RecordingCommandHandlers& h) { h.preferences->set(std::string(rawValue(AppPreferences::Key::recordsKeystrokes)), false); } },
        { "keystrokes true while the preference is on", recordStart, { { "keystrokes", true }, { "displayId", 2 } },
            { "automationStartDisplayRecording id=2 keystrokes=true", "automationWindowSourceRect" },
            with(started, { { "keystrokes", true }, { "startedAt", "2025-01-31T09:05:07.000Z" } }), { okStart("display(2)") },
            [](RecordingCommandHandlers& h) {
                h.startedStatus = AutomationRecordingStatus { .isRecording = true, .keystrokes = true,
                    .startedAt = Iso8601::Instant(std::chrono::seconds(1'738'314'307)) };
            } },
        { "keystrokes false are always accepted", recordStart, { { "keystrokes", false } },
            { "automationDisplayTargets", "automationStartDisplayRecording id=1 keystrokes=false", "automationWindowSourceRect" }, started,
            { okStart("mainDisplay") }, [&](RecordingCommandHandlers& h) {
                recording(h);
                h.preferences->set(std::string(rawValue(AppPreferences::Key::recordsKeystrokes)), false);
            } },
        { "no target records the main display without context", recordStart, json::object(), mainDisplayCalls, started, { okStart("mainDisplay") },
            recording },
        { "no main display to record", recordStart, json::object(), { "automationDisplayTargets" },
            { { "ok", false }, { "code", "recorder_failed" }, { "error", "no main display to record" }, { "reasonCode", "recorder_failed" } }, { failedLine("record.start") },
            [](RecordingCommandHandlers& h) { h.displays = { { 2, "Screen 2", false, { 1440, 0, 1920, 1080 } } }; } },
        { "an area covered by nothing", recordStart, { { "area", { { "x", 10 }, { "y", 100 }, { "w", 200 }, { "h", 100 } } } },
            { "automationOnScreenWindowList", "automationCocoaRect", "automationStartAreaRecording rect=10,700,200,100 keystrokes=none",
                "automationWindowSourceRect" },
            with(started, { { "coveringWindows", json::array() } }), { okStart("area") }, [&](RecordingCommandHandlers& h) {
                recording(h);
                h.onScreenWindowList = { listEntry(3, "Far", nullptr, { 800, 600, 50, 50 }) };
            } },
        { "an area and the windows over it, front to back", recordStart, { { "x", 0 }, { "y", 0 }, { "width", 400 }, { "height", 300 } },
            { "automationOnScreenWindowList", "automationCocoaRect", "automationStartAreaRecording rect=0,600,400,300 keystrokes=none",
                "automationWindowSourceRect" },
            with(started,
                { { "coveringWindows",
                    json::array({ { { "id", 9 }, { "app", "Terminal" }, { "title", "shell" },
                                      { "rect", { { "x", 100 }, { "y", 50 }, { "width", 300 }, { "height", 200 } } } },
                        { { "id", 4 }, { "rect", { { "x", -20 }, { "y", 0 }, { "width", 100 }, { "height", 100 } } } } }) } }),
            { okStart("area") }, [&](RecordingCommandHandlers& h) {
                recording(h);
                h.onScreenWindowList = { listEntry(9, "Terminal", "shell", { 100, 50, 300, 200 }), listEntry(5, "Dock", nullptr, { 0, 0, 400, 40 }, 1),
                    listEntry(4, nullptr, nullptr, { -20, 0, 100, 100 }) };
            } },
        { "an empty area never starts", recordStart, { { "area", { { "x", 0 }, { "y", 0 }, { "w", 0 }, { "h", 10 } } } },
            { "automationOnScreenWindowList", "automationCocoaRect" },
            { { "ok", false }, { "code", "invalid_target" }, { "error", "area must be finite and non-empty" }, { "reasonCode", "invalid_target" } }, { failedLine("record.start") } },
        { "a cropped window and the part the recorder captured", recordStart,
            { { "windowId", 7 }, { "windowArea", { { "x", 10 }, { "y", 20 }, { "w", 50 }, { "h", 40 } } } },
            { "automationCapturedWindowList id=7", "automationStartWindowRecording id=7 crop=windowArea(10,20,50,40) keystrokes=none",
                "automationWindowSourceRect" },
            with(started,
                { { "capturedWindow",
                    { { "id", 7 }, { "app", "Mail" }, { "title", "Inbox" },
                        { "windowArea", { { "x", 10 }, { "y", 20 }, { "width", 50 }, { "height", 40 } } } } } }),
            { okStart("window(7, windowArea)") }, [&](RecordingCommandHandlers& h) {
                recording(h);
                h.capturedWindowList = { listEntry(7, "Mail", "Inbox", { 0, 0, 800, 600 }) };
                // The recorder's rectangle runs right to left; the reply's does not.
                h.windowSourceRect = Rect { 60, 20, -50, 40 };
            } },
        { "a whole window without a title", recordStart, { { "windowId", 7 }, { "excludeTitleBar", false } },
            { "automationCapturedWindowList id=7", "automationStartWindowRecording id=7 crop=none keystrokes=none", "automationWindowSourceRect" },
            with(started, { { "capturedWindow", { { "id", 7 }, { "app", "Mail" } } } }), { okStart("window(7)") }, [&](RecordingCommandHandlers& h) {
                recording(h);
                h.capturedWindowList = { listEntry(7, "Mail", nullptr, { 0, 0, 800, 600 }) };
            } },
        { "a window that is gone from the list", recordStart, { { "windowId", 7 }, { "excludeTitleBar", true } },
            { "automationCapturedWindowList id=7", "automationStartWindowRecording id=7 crop=excludeTitleBar keystrokes=none", "automationWindowSourceRect" },
            started, { okStart("window(7, excludeTitleBar)") }, [&](RecordingCommandHandlers& h) {
                recording(h);
                h.windowSourceRect = Rect { 0, 28, 800, 572 };
            } },
        { "a window list that cannot be read", recordStart, { { "windowId", 7 } },
            { "automationCapturedWindowList id=7", "automationStartWindowRecording id=7 crop=none keystrokes=none", "automationWindowSourceRect" },
            started, { okStart("window(7)") }, [&](RecordingCommandHandlers& h) {
                recording(h);
                h.failures["automationCapturedWindowList"] = std::make_exception_ptr(std::runtime_error("no display"));
            } },
        { "a failed window start gets no context", recordStart, { { "windowId", 7 } },
            { "automationCapturedWindowList id=7", "automationStartWindowRecording id=7 crop=none keystrokes=none" },
            { { "ok", false }, { "code", "recorder_failed" }, { "error", "Window not found" }, { "reasonCode", "recorder_failed" } }, { failedLine("record.start") },
            [](RecordingCommandHandlers& h) {
                h.capturedWindowList = { listEntry(7, "Mail", "Inbox", { 0, 0, 800, 600 }) };
                h.failures["automationStartWindowRecording"] = std::make_exception_ptr(AutomationCommandError::recorder("Window not found"));
            } },
        { "a busy start gate", recordStart, { { "displayId", 1 } }, { "automationStartDisplayRecording id=1 keystrokes=none" },
            { { "ok", false }, { "code", "recording_lifecycle_busy" }, { "error", AutomationCommandError::busy().description() }, { "reasonCode", "recording_lifecycle_busy" } }, { failedLine("record.start") },
            [](RecordingCommandHandlers& h) { h.failures["automationStartDisplayRecording"] = std::make_exception_ptr(AutomationCommandError::busy()); } },
    };
    TemporaryPreferences preferences;
    preferences.defaults->set(std::string(rawValue(AppPreferences::Key::recordsKeystrokes)), true);
    expectCommandCases(cases, [&](RecordingCommandHandlers& handlers) {
        handlers.preferences = preferences.defaults;
        preferences.defaults->set(std::string(rawValue(AppPreferences::Key::recordsKeystrokes)), true);
    });
}

TEST(AutomationCommandRouterRecordStart, CaptureContextJoinsOnlyASuccessAndNeverOverwrites)
{
    const json covering { { "coveringWindows", json::array() } };
    struct Case {
        const char* name;
        std::string reply;
        json fields;
        std::string expected;
    };
    const Case cases[] = {
        { "no fields", R"({"ok":true,"recording":true})", json::object(), R"({"ok":true,"recording":true})" },
        { "added with the keys sorted", R"({"recording":true,"ok":true,"startedAt":"t"})", covering,
            R"({"coveringWindows":[],"ok":true,"recording":true,"startedAt":"t"})" },
        { "a key the reply has keeps its value", R"({"ok":true,"coveringWindows":"mine"})", covering, R"({"ok":true,"coveringWindows":"mine"})" },
        { "a failure stays as it was", R"({"ok":false,"error":"x"})", covering, R"({"ok":false,"error":"x"})" },
        { "ok that is no true Boolean", R"({"ok":1})", covering, R"({"ok":1})" },
        { "a reply that is no JSON", "not json", covering, "not json" },
        { "a reply that is no object", "[true]", covering, "[true]" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(addingCaptureContext(testCase.reply, testCase.fields), testCase.expected);
    }

    const json captured { { "capturedWindow", { { "id", 7 } } } };
    EXPECT_EQ(addingCapturedWindowArea(std::nullopt, captured), captured);
    EXPECT_EQ(addingCapturedWindowArea(Rect { 5, 5, 10, 10 }, covering), covering);
    EXPECT_EQ(addingCapturedWindowArea(Rect { 30, 40, -10, -20 }, captured)["capturedWindow"]["windowArea"],
        (json { { "x", 20 }, { "y", 20 }, { "width", 10 }, { "height", 20 } }));
}

}
}
