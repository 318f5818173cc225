#include "app/capture/errors/RecordingError.h"
#include "app/capture/geometry/SegmentCaptureGeometry.h"
#include "app/capture/geometry/tests/TestScreens.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::segmentCaptureGeometryTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Style = CaptureFilterGeometry::Style;
using Inputs = SegmentCaptureGeometry::Inputs;

const std::string areaLine = "Area capture sourceRect(local)=<private> scale=2.00";
const std::string cropLine = "Window crop capture sourceRect(local)=<private> scale=2.00";

Inputs displayInputs(Rect contentRect, double scale, std::vector<std::uint32_t> included, std::optional<std::uint32_t> prepared)
{
    return { .filter = { Style::display, contentRect, scale, std::move(included) }, .preparedDisplayID = prepared, .screens = sideBySideScreens() };
}

Inputs windowInputs(Rect frame, double scale, std::optional<Rect> crop, std::optional<std::uint32_t> prepared)
{
    return { .filter = { Style::window, frame, scale, {} }, .windowSourceRect = crop, .preparedDisplayID = prepared, .screens = sideBySideScreens() };
}

// An area of the primary display: 640 × 360 points, 100 in from its left and 50 down from its top.
Inputs areaInputs(std::optional<std::uint32_t> prepared)
{
    return { .filter = { Style::display, { 0, 0, 1920, 1080 }, 2, { leftDisplay } },
        .areaRect = Rect { 100, 50, 640, 360 },
        .areaCocoaRect = Rect { 100, 670, 640, 360 },
        .preparedDisplayID = prepared,
        .screens = sideBySideScreens() };
}

struct LoggedLines {
    std::vector<LogRecord> records;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        if (record.category == "ScreenRecorder")
            records.push_back(record);
    } };
};

}

TEST(SegmentCaptureGeometryTests, TheGeometryOfEachKindOfTarget)
{
    struct Case {
        std::string name;
        Inputs inputs;
        SegmentCaptureGeometry expected;
        std::optional<std::string> logLine;
    };
    const std::vector<Case> cases {
        { "a whole display, by its included display", displayInputs({ 1920, 0, 2560, 1440 }, 1, { rightDisplay }, std::nullopt),
            { std::nullopt, { 2560, 1440 }, 2560, 1440, { 1920, 0, 2560, 1440 }, rightDisplay, 1440 }, std::nullopt },
        { "content rounds up to even sizes", displayInputs({ 0, 0, 959.8, 539.6 }, 2, {}, leftDisplay),
            { std::nullopt, { 1919.6, 1079.2 }, 1920, 1080, { 0, 0, 1920, 1080 }, leftDisplay, 1080 }, std::nullopt },
        { "odd sizes round up", displayInputs({ 0, 0, 1921, 1081 }, 1, {}, leftDisplay),
            { std::nullopt, { 1921, 1081 }, 1922, 1082, { 0, 0, 1920, 1080 }, leftDisplay, 1080 }, std::nullopt },
        { "even sizes stay", displayInputs({ 0, 0, 1, 1 }, 2, {}, leftDisplay),
            { std::nullopt, { 2, 2 }, 2, 2, { 0, 0, 1920, 1080 }, leftDisplay, 1080 }, std::nullopt },
        // The filter names the right display; the prepared one is still present and wins.
        { "a display filter uses a present prepared display", displayInputs({ 1920, 0, 2560, 1440 }, 1, { rightDisplay }, leftDisplay),
            { std::nullopt, { 2560, 1440 }, 2560, 1440, { 0, 0, 1920, 1080 }, leftDisplay, 1080 }, std::nullopt },
        { "a display without included displays, by its size", displayInputs({ 1920, 0, 2560, 1440 }, 1, {}, std::nullopt),
            { std::nullopt, { 2560, 1440 }, 2560, 1440, { 1920, 0, 2560, 1440 }, rightDisplay, 1440 }, std::nullopt },
        // Gone, but its content lies on the right display, whose height flips the cursor.
        { "a display that is gone, over another", displayInputs({ 1920, 0, 1280, 720 }, 1, {}, 0x99),
            { std::nullopt, { 1280, 720 }, 1280, 720, { 1920, 0, 1280, 720 }, 0x99, 1440 }, std::nullopt },
        { "a display matching no candidate", displayInputs({ 9000, 9000, 1280, 720 }, 1, {}, 0x99),
            { std::nullopt, { 1280, 720 }, 1280, 720, { 9000, 9000, 1280, 720 }, 0x99, 720 }, std::nullopt },
        { "a whole window", windowInputs({ 300, 200, 800, 600 }, 2, std::nullopt, std::nullopt),
            { std::nullopt, { 1600, 1200 }, 1600, 1200, { 300, 200, 800, 600 }, leftDisplay, 1080 }, std::nullopt },
        { "a cropped window tracks from the window's origin plus the crop's", windowInputs({ 300, 200, 800, 600 }, 2, Rect { 10, 20, 400, 300 }, std::nullopt),
            { Rect { 10, 20, 400, 300 }, { 800, 600 }, 800, 600, { 310, 220, 400, 300 }, leftDisplay, 1080 }, cropLine },
        // Low on the right display, with the primary prepared.
        { "a window ignores the prepared display", windowInputs({ 2000, 1200, 400, 200 }, 1, std::nullopt, leftDisplay),
            { std::nullopt, { 400, 200 }, 400, 200, { 2000, 1200, 400, 200 }, rightDisplay, 1440 }, std::nullopt },
        { "an area, on the display under its centre", areaInputs(std::nullopt),
            { Rect { 100, 50, 640, 360 }, { 1280, 720 }, 1280, 720, { 100, 50, 640, 360 }, leftDisplay, 1080 }, areaLine },
        { "an area on its prepared display", areaInputs(rightDisplay),
            { Rect { 100, 50, 640, 360 }, { 1280, 720 }, 1280, 720, { 2020, 50, 640, 360 }, rightDisplay, 1440 }, areaLine },
        { "an area whose display is gone", areaInputs(0x99),
            { Rect { 100, 50, 640, 360 }, { 1280, 720 }, 1280, 720, { 0, 0, 1920, 1080 }, 0x99, 360 }, areaLine },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoggedLines logged;
        EXPECT_EQ(SegmentCaptureGeometry::resolve(c.inputs), c.expected);
        if (c.logLine) {
            ASSERT_EQ(logged.records.size(), 1u);
            EXPECT_EQ(logged.records[0].message, *c.logLine);
            EXPECT_EQ(logged.records[0].level, LogLevel::info);
            EXPECT_EQ(logged.records[0].fields,
                (std::vector<std::pair<std::string, std::string>> { { "sourceRect", "<private>" }, { "scale", "2.00" } }));
        } else {
            EXPECT_TRUE(logged.records.empty());
        }
    }
}

TEST(SegmentCaptureGeometryTests, AContentWithoutUsableSizeFailsTheSegment)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        Inputs inputs;
    };
    const std::vector<Case> cases {
        { "zero width", displayInputs({ 0, 0, 0, 1080 }, 1, {}, leftDisplay) },
        { "zero height of a crop", windowInputs({ 300, 200, 800, 600 }, 1, Rect { 10, 20, 400, 0 }, std::nullopt) },
        { "zero scale", displayInputs({ 0, 0, 1920, 1080 }, 0, {}, leftDisplay) },
        { "negative scale", displayInputs({ 0, 0, 1920, 1080 }, -2, {}, leftDisplay) },
        { "scale not a number", displayInputs({ 0, 0, 1920, 1080 }, nan, {}, leftDisplay) },
        { "width not a number", displayInputs({ 0, 0, nan, 1080 }, 1, {}, leftDisplay) },
        { "infinite width", displayInputs({ 0, 0, infinity, 1080 }, 1, {}, leftDisplay) },
        { "infinite scale", displayInputs({ 0, 0, 1920, 1080 }, infinity, {}, leftDisplay) },
        { "more pixels than a frame holds", displayInputs({ 0, 0, 1e12, 1080 }, 1, {}, leftDisplay) },
        { "an infinite origin", displayInputs(Rect::null(), 1, {}, leftDisplay) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            SegmentCaptureGeometry::resolve(c.inputs);
            ADD_FAILURE() << "resolved";
        } catch (const RecordingError& error) {
            EXPECT_EQ(error.kind(), RecordingError::Kind::recordingFailed);
            EXPECT_EQ(error.errorDescription(), "Recording area size is 0");
        }
    }
}

}
