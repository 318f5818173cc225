#include "platform/playback/PreviewTimeObservers.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace kestrovane::PreviewTimeObserversTests {

// What the player reports: an advance from one time to another while playing, or a jump to a time.
struct Advance {
    double from;
    double to;
};
struct Jump {
    double time;
};
using Report = std::variant<Advance, Jump>;

void report(PreviewTimeObservers& observers, const std::vector<Report>& reports)
{
    for (const auto& each : reports) {
        if (const auto* advance = std::get_if<Advance>(&each))
            observers.advanced(advance->from, advance->to);
        else
            observers.jumped(std::get<Jump>(each).time);
    }
}

struct Observing {
    ManualClock clock;
    MainExecutor executor { clock };
    PreviewTimeObservers observers { executor };
};

}

using namespace kestrovane;
using namespace kestrovane::PreviewTimeObserversTests;

TEST(PreviewTimeObservers, PeriodicObserversAreToldEveryIntervalWhilePlayingAndOnceAfterEachJump)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<Report> reports;
        std::vector<double> told;
    };
    const std::vector<Case> cases {
        { "a start, then steps of a quarter", { Jump { 0 }, Advance { 0, 0.25 }, Advance { 0.25, 0.5 }, Advance { 0.5, 0.75 }, Advance { 0.75, 1.0 } },
            { 0, 0.5, 1.0 } },
        { "a seek starts a new grid", { Jump { 0 }, Advance { 0, 0.3 }, Jump { 2.1 }, Advance { 2.1, 2.5 }, Advance { 2.5, 2.6 } }, { 0, 2.1, 2.6 } },
        { "a late report is told once", { Jump { 0 }, Advance { 0, 1.7 }, Advance { 1.7, 1.9 }, Advance { 1.9, 2.0 } }, { 0, 1.7, 2.0 } },
        { "paused: nothing moves, nothing is told", { Jump { 1 }, Advance { 1, 1 } }, { 1 } },
        { "non-finite times are ignored", { Jump { infinity }, Advance { 0, infinity }, Jump { 0.5 } }, { 0.5 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Observing observing;
        std::vector<double> told;
        observing.observers.addPeriodic(0.5, [&](double time) { told.push_back(time); });
        report(observing.observers, testCase.reports);
        EXPECT_TRUE(told.empty()) << "told before the main executor ran";
        observing.executor.runUntilIdle();
        EXPECT_EQ(told, testCase.told);
    }
}

TEST(PreviewTimeObservers, BoundaryObserversAreToldWhenPlaybackCrossesATimeNeverWhenASeekJumpsOverIt)
{
    struct Case {
        const char* name;
        std::vector<Report> reports;
        int told;
    };
    const std::vector<Case> cases {
        { "crossed while playing", { Advance { 0.9, 1.1 } }, 1 },
        { "reached exactly", { Advance { 0.5, 1.0 }, Advance { 1.0, 1.5 } }, 1 },
        { "both times in one step", { Advance { 0.5, 2.5 } }, 2 },
        { "a seek over it", { Jump { 0.5 }, Jump { 1.5 }, Advance { 1.5, 1.8 } }, 0 },
        { "a wrap back and across again", { Advance { 0.9, 1.1 }, Advance { 2.9, 0.1 }, Jump { 0 }, Advance { 0.1, 1.2 } }, 2 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Observing observing;
        int told = 0;
        observing.observers.addBoundary({ 2, 1 }, [&] { ++told; });
        report(observing.observers, testCase.reports);
        observing.executor.runUntilIdle();
        EXPECT_EQ(told, testCase.told);
    }
}

TEST(PreviewTimeObservers, ARemovedObserverIsNotToldEvenOfATurnAlreadyPosted)
{
    Observing observing;
    std::vector<std::string> told;
    const auto periodic = observing.observers.addPeriodic(1, [&](double) { told.push_back("periodic"); });
    const auto boundary = observing.observers.addBoundary({ 1 }, [&] { told.push_back("boundary"); });
    const auto kept = observing.observers.addBoundary({ 1 }, [&] { told.push_back("kept"); });
    EXPECT_NE(periodic, boundary);
    EXPECT_NE(kept, boundary);
    EXPECT_EQ(observing.observers.addPeriodic(0, [](double) { }), 0u);
    EXPECT_EQ(observing.observers.addBoundary({ std::numeric_limits<double>::quiet_NaN() }, [] { }), 0u);

    observing.observers.advanced(0.5, 1.5);
    observing.observers.remove(periodic);
    observing.observers.remove(boundary);
    observing.executor.runUntilIdle();
    observing.observers.advanced(1.5, 2.5);
    observing.executor.runUntilIdle();

    EXPECT_EQ(told, std::vector<std::string> { "kept" });
}
