#include "app/automation/router/wire/AutomationCommandRouterWire.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace kestrovane::automationCommandRouterReadersTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;

// The message of an argument reader's refusal, or nothing when it read the value.
template<typename Read>
std::optional<std::string> refusalOf(Read read)
{
    try {
        read();
        return std::nullopt;
    } catch (const AutomationCommandError& error) {
        EXPECT_EQ(error.reasonCode(), AutomationFailureReasonCode::editFailed);
        return error.description();
    }
}

TEST(AutomationCommandRouterReaders, NumbersAreFiniteJSONNumbersOrPlainDecimalText)
{
    struct Case {
        const char* name;
        json value;
        std::optional<double> expected;
    };
    const Case cases[] = {
        { "text with spaces", " 12.5 ", 12.5 },
        { "whole text", "1920", 1920 },
        { "signed exponent", "-2.5e+2", -250 },
        { "leading plus", "+3", 3 },
        { "fraction only", ".5", 0.5 },
        { "JSON integer", 7, 7 },
        { "JSON double", 0.25, 0.25 },
        { "JSON true", true, std::nullopt },
        { "JSON false", false, std::nullopt },
        { "unit after digits", "12px", std::nullopt },
        { "nan word", "nan", std::nullopt },
        { "NaN word", "NaN", std::nullopt },
        { "inf word", "inf", std::nullopt },
        { "infinity word", "-Infinity", std::nullopt },
        { "hexadecimal float", "0x1p3", std::nullopt },
        { "hexadecimal integer", "0x10", std::nullopt },
        { "text overflowing to infinity", "1e400", std::nullopt },
        { "JSON infinity", std::numeric_limits<double>::infinity(), std::nullopt },
        { "JSON NaN", std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { "bare sign", "-", std::nullopt },
        { "bare point", ".", std::nullopt },
        { "exponent without digits", "1e", std::nullopt },
        { "blank text", "  ", std::nullopt },
        { "array", json::array({ 1 }), std::nullopt },
        { "null", nullptr, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(number(json { { "v", testCase.value } }, "v"), testCase.expected);
    }
    EXPECT_EQ(number(json::object(), "v"), std::nullopt);
    EXPECT_EQ(number(json::array(), "v"), std::nullopt);
}

TEST(AutomationCommandRouterReaders, StrictNumberArgumentRefusesWhatIsNoNumber)
{
    struct Case {
        const char* name;
        json request;
        std::optional<double> value;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        { "absent", json::object(), std::nullopt, std::nullopt },
        { "null", { { "quality", nullptr } }, std::nullopt, std::nullopt },
        { "text", { { "quality", "0.8" } }, 0.8, std::nullopt },
        { "array", { { "quality", json::array() } }, std::nullopt, "\"quality\" must be a number" },
        { "Boolean", { { "quality", true } }, std::nullopt, "\"quality\" must be a number" },
        { "NaN word", { { "quality", "nan" } }, std::nullopt, "\"quality\" must be a number" },
        { "infinite", { { "quality", std::numeric_limits<double>::infinity() } }, std::nullopt, "\"quality\" must be a number" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::optional<double> value;
        EXPECT_EQ(refusalOf([&] { value = optionalNumberArgument(testCase.request, "quality"); }), testCase.refusal);
        EXPECT_EQ(value, testCase.value);
    }
}

TEST(AutomationCommandRouterReaders, BooleansTakeTheirWordsAndZeroOrOne)
{
    const std::string message = "\"shadow\" must be a boolean (true/false, on/off, yes/no, or 1/0)";
    struct Case {
        const char* name;
        json value;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        { "true", true, true },
        { "off", "off", false },
        { "YES with spaces", " YES ", true },
        { "No", "No", false },
        { "on", "on", true },
        { "digit text 0", "0", false },
        { "number 1", 1, true },
        { "number 1.0", 1.0, true },
        { "number 0", 0, false },
        { "number 2", 2, std::nullopt },
        { "number NaN", std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { "padded mixed-case word", "\t oFF \n", false },
        { "digit text 2", "2", std::nullopt },
        { "other word", "maybe", std::nullopt },
        { "object", json::object(), std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const json request { { "shadow", testCase.value } };
        EXPECT_EQ(boolean(request, "shadow"), testCase.expected);
        std::optional<bool> strict;
        EXPECT_EQ(refusalOf([&] { strict = optionalBooleanArgument(request, "shadow"); }),
            testCase.expected ? std::nullopt : std::optional(message));
        EXPECT_EQ(strict, testCase.expected);
    }
    EXPECT_EQ(optionalBooleanArgument({ { "shadow", nullptr } }, "shadow"), std::nullopt);
}

TEST(AutomationCommandRouterReaders, IdentifiersAndStringsTrimAndKeepEmptyTextAsAsked)
{
    EXPECT_EQ(identifier({ { "id", " word " } }, "id"), "word");
    EXPECT_EQ(identifier({ { "id", " \n" } }, "id"), std::nullopt);
    EXPECT_EQ(identifier({ { "id", 5 } }, "id"), std::nullopt);
    EXPECT_TRUE(hasValue({ { "id", false } }, "id"));
    EXPECT_FALSE(hasValue({ { "id", nullptr } }, "id"));
    EXPECT_FALSE(hasValue(json::object(), "id"));

    EXPECT_EQ(optionalIdentifierArgument({ { "format", "   " } }, "format", false), "");
    EXPECT_EQ(optionalIdentifierArgument({ { "format", "   " } }, "format", true), std::nullopt);
    EXPECT_EQ(optionalStringArgument({ { "color", "" } }, "color", false, false), "");
    EXPECT_EQ(optionalStringArgument({ { "color", " red " } }, "color", false, true), " red ");
    EXPECT_EQ(optionalStringArgument({ { "color", " red " } }, "color", true, true), "red");
    EXPECT_EQ(refusalOf([] { optionalIdentifierArgument({ { "format", 4 } }, "format", true); }), "\"format\" must be a string");
    EXPECT_EQ(refusalOf([] { optionalStringArgument({ { "color", true } }, "color", false, false); }), "\"color\" must be a string");
}

TEST(AutomationCommandRouterReaders, PointsAndRectanglesNeedNumericMembers)
{
    EXPECT_EQ(normalizedPoint({ { "focus", { { "x", "0.5" }, { "y", 1 } } } }, "focus"), (Point { 0.5, 1 }));
    EXPECT_EQ(normalizedPoint({ { "focus", { { "x", 0.5 } } } }, "focus"), std::nullopt);
    EXPECT_EQ(normalizedPoint({ { "focus", "0.5,0.5" } }, "focus"), std::nullopt);

    const std::string message = "\"rect\" must be an object with numeric x, y, w and h";
    struct Case {
        const char* name;
        json rect;
        std::optional<AutomationRectInfo> expected;
    };
    const Case cases[] = {
        { "short keys", { { "x", 1 }, { "y", 2 }, { "w", 3 }, { "h", 4 } }, AutomationRectInfo { 1, 2, 3, 4 } },
        { "width in place of w", { { "x", 1 }, { "y", 2 }, { "width", 3 }, { "height", "4" } }, AutomationRectInfo { 1, 2, 3, 4 } },
        { "w wins over width", { { "x", 0 }, { "y", 0 }, { "w", 3 }, { "width", 9 }, { "h", 4 } }, AutomationRectInfo { 0, 0, 3, 4 } },
        { "width that is no number beside w", { { "x", 0 }, { "y", 0 }, { "w", 3 }, { "width", "wide" }, { "h", 4 } }, std::nullopt },
        { "missing height", { { "x", 0 }, { "y", 0 }, { "w", 3 } }, std::nullopt },
        { "Boolean x", { { "x", true }, { "y", 0 }, { "w", 3 }, { "h", 4 } }, std::nullopt },
        { "not an object", json::array({ 1, 2, 3, 4 }), std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::optional<AutomationRectInfo> rect;
        EXPECT_EQ(refusalOf([&] { rect = optionalNormalizedRectArgument({ { "rect", testCase.rect } }, "rect"); }),
            testCase.expected ? std::nullopt : std::optional(message));
        EXPECT_EQ(rect, testCase.expected);
    }
    EXPECT_EQ(optionalNormalizedRectArgument({ { "rect", nullptr } }, "rect"), std::nullopt);
}

TEST(AutomationCommandRouterReaders, IdentifierNumbersAreWholeValuesUpToTheirMaximum)
{
    struct Case {
        const char* name;
        json value;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        { "whole float", 3.0, 3 },
        { "whole text", " 12 ", 12 },
        { "zero", 0, 0 },
        { "fraction", 3.5, std::nullopt },
        { "half below one", 0.5, std::nullopt },
        { "negative", -1, std::nullopt },
        { "the maximum", 64, 64 },
        { "one above the maximum", 65, std::nullopt },
        { "Boolean", true, std::nullopt },
        { "infinity", std::numeric_limits<double>::infinity(), std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(identifierNumber({ { "index", testCase.value } }, "index", 64), testCase.expected);
    }
    EXPECT_EQ(identifierNumber(json::object(), "index", 64), std::nullopt);
    EXPECT_EQ(identifierNumber({ { "index", 4'294'967'295.0 } }, "index", std::numeric_limits<std::uint32_t>::max()),
        std::numeric_limits<std::uint32_t>::max());
}

TEST(AutomationCommandRouterReaders, LenientRectanglesFallBackToTheLongKeys)
{
    struct Case {
        const char* name;
        json rect;
        std::optional<AutomationRectInfo> expected;
    };
    const Case cases[] = {
        { "short keys", { { "x", 1 }, { "y", 2 }, { "w", 3 }, { "h", 4 } }, AutomationRectInfo { 1, 2, 3, 4 } },
        { "w that is no number", { { "x", 0 }, { "y", 0 }, { "w", "wide" }, { "width", 9 }, { "h", 4 } }, AutomationRectInfo { 0, 0, 9, 4 } },
        { "h that is null", { { "x", 0 }, { "y", 0 }, { "w", 3 }, { "h", nullptr }, { "height", "5" } }, AutomationRectInfo { 0, 0, 3, 5 } },
        { "w wins over width", { { "x", 0 }, { "y", 0 }, { "w", 3 }, { "width", "wide" }, { "h", 4 } }, AutomationRectInfo { 0, 0, 3, 4 } },
        { "no width at all", { { "x", 0 }, { "y", 0 }, { "w", "wide" }, { "h", 4 } }, std::nullopt },
        { "missing y", { { "x", 0 }, { "w", 3 }, { "h", 4 } }, std::nullopt },
        { "not an object", "0,0,3,4", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(normalizedRect({ { "rect", testCase.rect } }, "rect"), testCase.expected);
    }
}

TEST(AutomationCommandRouterReaders, StrictPointArgumentNeedsNumericXAndY)
{
    const std::string message = "\"focus\" must be an object with numeric x and y";
    struct Case {
        const char* name;
        json request;
        std::optional<Point> expected;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        { "absent", json::object(), std::nullopt, std::nullopt },
        { "null", { { "focus", nullptr } }, std::nullopt, std::nullopt },
        { "numbers and text", { { "focus", { { "x", 0.25 }, { "y", " 0.75 " } } } }, Point { 0.25, 0.75 }, std::nullopt },
        { "missing y", { { "focus", { { "x", 0.25 } } } }, std::nullopt, message },
        { "Boolean y", { { "focus", { { "x", 0.25 }, { "y", false } } } }, std::nullopt, message },
        { "array", { { "focus", json::array({ 0.25, 0.75 }) } }, std::nullopt, message },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::optional<Point> point;
        EXPECT_EQ(refusalOf([&] { point = optionalNormalizedPointArgument(testCase.request, "focus"); }), testCase.refusal);
        EXPECT_EQ(point, testCase.expected);
    }
}

TEST(AutomationCommandRouterReaders, RecordStartRefusesDeviceTargets)
{
    const std::string refusal = "record.start does not support Device recordings; \"keystrokes\" applies only to display, window, and "
                                "area targets";
    struct Case {
        const char* name;
        json request;
        bool refused;
    };
    const Case cases[] = {
        { "device source in other case and padded", { { "source", " Device " } }, true },
        { "a device identifier", { { "source", "display" }, { "deviceId", "00008110" } }, true },
        { "a device identifier of another type", { { "deviceId", 7 } }, true },
        { "a null device identifier", { { "source", "display" }, { "deviceId", nullptr } }, false },
        { "display source", { { "source", "display" } }, false },
        { "no source", json::object(), false },
        { "device source that is no text", { { "source", json::array({ "device" }) } }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(unsupportedRecordStartDeviceTargetError(testCase.request), testCase.refused ? std::optional(refusal) : std::nullopt);
    }
}

TEST(AutomationCommandRouterReaders, TargetFilterReadsItsThreeKeysInOrder)
{
    const std::string minSize = "\"minSize\" must be a size in points, 0 or greater";
    struct Case {
        const char* name;
        json request;
        std::optional<AutomationTargetFilter> expected;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        { "defaults", json::object(), AutomationTargetFilter { false, std::nullopt, 80 }, std::nullopt },
        { "yes, an app and zero", { { "onScreenOnly", "yes" }, { "app", " Mail " }, { "minSize", 0 } }, AutomationTargetFilter { true, "Mail", 0 },
            std::nullopt },
        { "blank app means none", { { "app", "  " } }, AutomationTargetFilter { false, std::nullopt, 80 }, std::nullopt },
        { "negative size", { { "minSize", -1 } }, std::nullopt, minSize },
        { "inf text", { { "minSize", "inf" } }, std::nullopt, minSize },
        { "signed infinity in capitals", { { "minSize", " -Infinity " } }, std::nullopt, minSize },
        { "NaN text", { { "minSize", "+NaN" } }, std::nullopt, minSize },
        { "text that is no number", { { "minSize", "abc" } }, std::nullopt, "\"minSize\" must be a number" },
        { "infinity inside a longer word", { { "minSize", "infinite" } }, std::nullopt, "\"minSize\" must be a number" },
        { "size as text", { { "minSize", " 120 " } }, AutomationTargetFilter { false, std::nullopt, 120 }, std::nullopt },
        { "null size keeps the default", { { "minSize", nullptr } }, AutomationTargetFilter { false, std::nullopt, 80 }, std::nullopt },
        { "an unknown word", { { "onScreenOnly", "maybe" } }, std::nullopt, "\"onScreenOnly\" must be a boolean (true/false, on/off, yes/no, or 1/0)" },
        { "unknown word first", { { "onScreenOnly", "sometimes" }, { "minSize", -1 } }, std::nullopt,
            "\"onScreenOnly\" must be a boolean (true/false, on/off, yes/no, or 1/0)" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::optional<AutomationTargetFilter> filter;
        EXPECT_EQ(refusalOf([&] { filter = recordingTargetFilter(testCase.request); }), testCase.refusal);
        EXPECT_EQ(filter, testCase.expected);
    }
}

TEST(AutomationCommandRouterReaders, ExportSettingsStopAtTheFirstBadKeyInReadingOrder)
{
    AutomationExportSettingsRequest expected;
    expected.format = "";
    expected.quality = 0.5;
    expected.gifLoop = "forever";
    expected.width = 640;
    EXPECT_EQ(exportSettingsRequest({ { "format", " " }, { "quality", "0.5" }, { "gifLoop", "forever" }, { "width", 640 } }), expected);

    EXPECT_EQ(refusalOf([] { exportSettingsRequest({ { "format", "webm" }, { "quality", "high" } }); }), "\"quality\" must be a number");
    EXPECT_EQ(refusalOf([] { exportSettingsRequest({ { "format", 4 }, { "quality", "high" } }); }), "\"format\" must be a string");
}

}
}
