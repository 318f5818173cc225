#include "app/zoom/AutoZoomDiagnostics.h"
#include "app/zoom/tests/ZoomTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrovane;
using namespace kestrovane::ZoomAnalyzer;
using test::autoSpan;
using test::clickSpan;
using test::sampleAt;

namespace {

const Config config = Config::builtIn(2, 0.5);

DiagnosticsStageSpans allStages(const std::vector<ZoomSpan>& spans)
{
    return { spans, spans, spans, spans, spans, spans };
}

TEST(DiagnosticsTest, NoClicksGiveTheEmptyRecord)
{
    EXPECT_EQ(buildDiagnostics({}, {}, {}, std::nullopt, {}, 5, config), AutoZoomDiagnostics::empty());
}

TEST(DiagnosticsTest, WithoutCandidatesEveryClickIsATransitClick)
{
    std::vector<Click> clicks { { 1, 0.2, 0.5, 1 }, { 2, 0.8, 0.5, 2 } };
    std::vector<CursorSample> samples { sampleAt(0, 0.2, 0.5), sampleAt(1, 0.2, 0.5, true), sampleAt(2, 0.8, 0.5, true), sampleAt(5, 0.8, 0.5) };

    auto diagnostics = buildDiagnostics(clicks, {}, {}, std::nullopt, samples, 5, config);

    ASSERT_EQ(diagnostics.clickFates.size(), 2u);
    for (const auto& fate : diagnostics.clickFates)
        EXPECT_TRUE(std::holds_alternative<AutoZoomClickFate::DroppedTransitClick>(fate.outcome));
    EXPECT_EQ(diagnostics.stageCounts, (std::vector<AutoZoomStageCount> { { "clicks", 2 }, { "shot candidates", 0 } }));
    EXPECT_TRUE(diagnostics.transitions.empty());
    EXPECT_TRUE(diagnostics.effectiveTimings.empty());
}

TEST(DiagnosticsTest, ClickFatesFollowTheFirstRuleThatApplies)
{
    std::vector<Click> clicks { { 0.9999995, 0.5, 0.5, 1 }, { 5, 0.5, 0.5, 2 }, { 9, 0.5, 0.5, 3 }, { 12, 0.5, 0.5, 4 } };
    std::vector<ZoomSpan> finalSpans { autoSpan(1, 6), autoSpan(4, 7) };
    DiagnosticsStageSpans stages = allStages(finalSpans);
    // The click at 9 s had no span after normalisation; the one at 12 s belonged to a dropped group.
    std::vector<std::vector<Click>> dropped { { clicks[3] } };
    std::vector<CursorSample> samples { sampleAt(0, 0.5, 0.5), sampleAt(15, 0.5, 0.5) };

    auto diagnostics = buildDiagnostics(clicks, clicks, dropped, stages, samples, 13, config);

    ASSERT_EQ(diagnostics.clickFates.size(), 4u);
    EXPECT_EQ(diagnostics.clickFates[0].outcome, AutoZoomClickFate::Outcome { AutoZoomClickFate::Zoomed { 0 } });
    EXPECT_EQ(diagnostics.clickFates[1].outcome, AutoZoomClickFate::Outcome { AutoZoomClickFate::Zoomed { 0 } });
    EXPECT_EQ(diagnostics.clickFates[2].outcome, AutoZoomClickFate::Outcome { AutoZoomClickFate::TrimmedByNormalization { 2 } });
    // min(12 + 2, 13) − max(12 − 0.8, 0)
    auto dropped12 = std::get<AutoZoomClickFate::DroppedShortGroup>(diagnostics.clickFates[3].outcome);
    EXPECT_NEAR(dropped12.spanDuration, 1.8, 1e-12);
    EXPECT_EQ(dropped12.requiredDuration, config.minimumSpanDuration);
    ASSERT_EQ(diagnostics.stageCounts.size(), 8u);
    EXPECT_EQ(diagnostics.stageCounts.back(), (AutoZoomStageCount { "final", 2 }));
    EXPECT_EQ(diagnostics.stageCounts[5].stage, "after short+wide filter");
}

TEST(DiagnosticsTest, OverlappingSpansGiveNoGapAndDoNotStayZoomed)
{
    std::vector<Click> clicks { { 2, 0.5, 0.5, 1 } };
    std::vector<ZoomSpan> finalSpans { clickSpan(1, 6, { { 2, 0.5, 0.5 } }), clickSpan(5, 8, { { 6, 0.5, 0.5 } }) };

    auto diagnostics = buildDiagnostics(clicks, clicks, {}, allStages(finalSpans), {}, 10, config);

    ASSERT_EQ(diagnostics.transitions.size(), 1u);
    EXPECT_EQ(diagnostics.transitions[0].gapSeconds, 0);
    EXPECT_FALSE(diagnostics.transitions[0].staysZoomed);
}

TEST(DiagnosticsTest, EffectiveTimingsFollowPathsInstantSpansAndUnconnectedNeighbours)
{
    auto followSpan = [](double start, double end, double firstCenterX) {
        ZoomSpan span = clickSpan(start, end, { { start + 1, 0.5, 0.5 } });
        span.cameraPlanVersion = 30;
        span.followPathSamples = std::vector<CameraKeyframe> { { start, firstCenterX, 0.5, 2 }, { end, 0.5, 0.5, 2 } };
        return span;
    };
    ZoomSpan instant = clickSpan(20, 23, { { 21, 0.5, 0.5 } });
    instant.instantAnimation = true;
    ZoomSpan farNeighbour = clickSpan(25, 27, { { 26, 0.05, 0.05 } });
    std::vector<ZoomSpan> finalSpans { followSpan(0, 5, 0.5), followSpan(10, 15, 0.9), instant, farNeighbour, followSpan(29, 33, 0.5) };
    std::vector<Click> clicks { { 1, 0.5, 0.5, 1 } };

    auto timings = buildDiagnostics(clicks, clicks, {}, allStages(finalSpans), {}, 40, config).effectiveTimings;

    ASSERT_EQ(timings.size(), 5u);
    EXPECT_DOUBLE_EQ(timings[0].effectiveEntryDuration, 1.15);
    EXPECT_DOUBLE_EQ(timings[0].effectiveLeadTime, 1);
    EXPECT_DOUBLE_EQ(timings[0].effectiveTailHold, 4);
    EXPECT_NEAR(timings[1].effectiveEntryDuration, 1.52, 1e-12);
    EXPECT_EQ(timings[2].effectiveEntryDuration, 0.45);
    EXPECT_EQ(timings[2].effectiveExitDuration, 0.45);
    // 2 s after an unconnected neighbour: at most 0.46 × 2.
    EXPECT_NEAR(timings[4].effectiveEntryDuration, 0.92, 1e-12);
}

}
