#include "app/automation/router/AutomationCommandRouterRecordStart.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane {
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

}
}
