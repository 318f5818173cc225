#include "platform/log/Signposter.h"

#include "platform/log/Log.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace signposterTests {

using namespace kestrovane;

namespace {

struct Seen {
    SignpostEvent::Phase phase;
    std::string subsystem;
    std::string category;
    std::string name;
    std::uint64_t id;
    std::int64_t nanoseconds;
};

struct CapturedSignposts {
    std::vector<Seen> events;
    ScopedSignpostCapture capture { [this](const SignpostEvent& event) {
        events.push_back({ event.phase, std::string(event.subsystem), std::string(event.category), std::string(event.name), event.id,
            event.monotonicNanoseconds });
    } };
};

}

TEST(Signposter, AnIntervalBeginsAndEndsOnceUnderItsOwnIdentifier)
{
    CapturedSignposts seen;
    auto& signposter = PerformanceSignposts::signposter();
    EXPECT_EQ(&signposter, &PerformanceSignposts::signposter()) << "one signposter for the process";
    {
        auto first = signposter.beginInterval("ExportAudioAppend");
        auto second = signposter.beginInterval("ExportAudioAppend");
        EXPECT_NE(first.id(), second.id());
        first.end();
        first.end();
    }
    ASSERT_EQ(seen.events.size(), 4u);
    const auto& begin = seen.events[0];
    EXPECT_EQ(begin.phase, SignpostEvent::Phase::begin);
    EXPECT_EQ(begin.subsystem, "com.kestrovane");
    EXPECT_EQ(begin.category, "Performance");
    EXPECT_EQ(begin.name, "ExportAudioAppend");
    EXPECT_EQ(seen.events[2].phase, SignpostEvent::Phase::end);
    EXPECT_EQ(seen.events[2].id, begin.id) << "the first ends first";
    EXPECT_EQ(seen.events[3].phase, SignpostEvent::Phase::end);
    EXPECT_EQ(seen.events[3].id, seen.events[1].id) << "the second ends when it leaves the scope";
    EXPECT_GE(seen.events[2].nanoseconds, begin.nanoseconds);
}

TEST(Signposter, AnIntervalLeftByAThrowIsEnded)
{
    CapturedSignposts seen;
    try {
        auto interval = PerformanceSignposts::signposter().beginInterval("ExportFrameRender");
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(seen.events.size(), 2u);
    EXPECT_EQ(seen.events[1].phase, SignpostEvent::Phase::end);
    EXPECT_EQ(seen.events[1].name, "ExportFrameRender");
}

TEST(Signposter, AMovedIntervalEndsOnlyOnce)
{
    CapturedSignposts seen;
    {
        auto interval = PerformanceSignposts::signposter().beginInterval("VideoExport");
        auto moved = std::move(interval);
    }
    ASSERT_EQ(seen.events.size(), 2u);
    EXPECT_EQ(seen.events[1].phase, SignpostEvent::Phase::end);
}

TEST(Signposter, CapturesNestAndRestoreThePreviousSink)
{
    Signposter signposter("Performance");
    int outer = 0;
    int inner = 0;
    ScopedSignpostCapture outerCapture([&](const SignpostEvent&) { ++outer; });
    {
        ScopedSignpostCapture innerCapture([&](const SignpostEvent&) { ++inner; });
        signposter.beginInterval("ProjectSave").end();
    }
    signposter.beginInterval("ProjectSave").end();
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(outer, 2);
}

TEST(Signposter, EndingAnIntervalTwiceIsReportedAsAnError)
{
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& line) { lines.push_back(line); });
    auto interval = PerformanceSignposts::signposter().beginInterval("RecordingToEditor");
    interval.end();
    EXPECT_TRUE(lines.empty());
    interval.end();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].category, "Performance");
    EXPECT_EQ(lines[0].message, "[Error] Interval already ended");
}

}
