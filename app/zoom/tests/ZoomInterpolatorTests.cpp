#include "app/zoom/analyzer/ZoomAnalyzerCameraServices.h"
#include "app/zoom/core/ZoomTransform.h"
#include "app/zoom/interpolator/ZoomInterpolator.h"
#include "app/zoom/tests/ZoomTestSupport.h"

#include <gtest/gtest.h>

namespace zoomInterpolatorTests {

using namespace kestrovane;
using namespace kestrovane::ZoomInterpolator;
using test::infinity;
using test::notANumber;

namespace {

constexpr CameraState identityCamera = CameraState::identity();

CameraState cameraAt(double time, const std::vector<ZoomSpan>& spans, double response = 0.5, const CursorRecording* recording = nullptr)
{
    return targetState(time, preparedSpans(spans), response, 0.9, 0.3, 0.5, recording);
}

ZoomSpan clickSpan(double start, double end, Point click, double zoomLevel = 2)
{
    ZoomSpan span = test::autoSpan(start, end, zoomLevel);
    span.clickTargets = std::vector<ClickTarget> { { start + 0.5, click.x, click.y } };
    return span;
}

ZoomSpan followingSpan(double start, double end, Point from, Point to)
{
    ZoomSpan span = test::autoSpan(start, end, 2);
    span.cameraPlanVersion = 30;
    span.setCameraPlanSource(CameraPlanSource::generated);
    span.followPathSamples = std::vector<CameraKeyframe> { { start, from.x, from.y, 2 }, { end, to.x, to.y, 2 } };
    return span;
}

void expectCameraNear(const CameraState& actual, const CameraState& expected, double tolerance)
{
    EXPECT_NEAR(actual.scale, expected.scale, tolerance);
    EXPECT_NEAR(actual.centerX, expected.centerX, tolerance);
    EXPECT_NEAR(actual.centerY, expected.centerY, tolerance);
}

TEST(TargetStateTest, NoSpansGiveTheWholeFrame)
{
    for (double time : { -5.0, 0.0, 3.0, notANumber, infinity })
        EXPECT_EQ(cameraAt(time, {}), identityCamera);
}

TEST(TargetStateTest, StartAndEndAreInsideTheSpan)
{
    ZoomSpan span = clickSpan(2, 5, { 0.5, 0.5 });
    EXPECT_EQ(cameraAt(2, { span }), (CameraState { 2, 0.5, 0.5 }));
    EXPECT_EQ(cameraAt(5, { span }), (CameraState { 2, 0.5, 0.5 }));
}

TEST(TargetStateTest, SpringWindowsFollowTheResponse)
{
    ZoomSpan span = clickSpan(5, 8, { 0.5, 0.5 });
    // The nominal 1.15 s window at a short response.
    EXPECT_EQ(cameraAt(5 - 1.16, { span }, 0.5), identityCamera);
    EXPECT_GT(cameraAt(5 - 1.14, { span }, 0.5).scale, 1);
    expectCameraNear(cameraAt(5 - 1e-9, { span }, 0.5), { 2, 0.5, 0.5 }, 1e-3);
    EXPECT_GT(cameraAt(8 + 0.5, { span }, 0.5).scale, 1);
    EXPECT_EQ(cameraAt(8 + 1.16, { span }, 0.5), identityCamera);
    // A response of 2 s widens both windows to 2 s.
    EXPECT_GT(cameraAt(5 - 1.99, { span }, 2).scale, 1);
    EXPECT_EQ(cameraAt(5 - 2.01, { span }, 2), identityCamera);
    // A response that is not a number, or negative, is the nominal 1.15 s.
    for (double response : { notANumber, -3.0 }) {
        EXPECT_GT(cameraAt(5 - 1.14, { span }, response).scale, 1);
        EXPECT_EQ(cameraAt(5 - 1.16, { span }, response), identityCamera);
    }
}

TEST(TargetStateTest, NoResponseValueMakesANanCamera)
{
    std::vector<ZoomSpan> spans { clickSpan(2, 4, { 0.3, 0.5 }), followingSpan(5, 7, { 0.2, 0.5 }, { 0.8, 0.5 }), clickSpan(7.5, 9, { 0.9, 0.9 }) };
    spans[2].instantAnimation = true;
    for (double response : { notANumber, -1.0, 0.0, 0.5, 3.0, 1e9, infinity }) {
        for (double time = -3; time < 13; time += 0.25)
            EXPECT_TRUE(test::isFiniteCamera(cameraAt(time, spans, response))) << response << " at " << time;
    }
}

TEST(TargetStateTest, GapThatIsNotBridgedCapsBothWindows)
{
    // Facing focus points 0.2 apart, 1.5 s apart: too far in time to bridge.
    std::vector<ZoomSpan> spans { clickSpan(0, 5, { 0.4, 0.5 }), clickSpan(6.5, 10, { 0.6, 0.5 }) };
    EXPECT_FALSE(connectedState(5.5, preparedSpans(spans), 0.5, 0, 0, 0.5, nullptr));
    // The exit spring is played faster to settle in 0.69 s instead of 1.15 s.
    EXPECT_GT(cameraAt(5.3, spans).scale, 1);
    EXPECT_EQ(cameraAt(5.7, spans), identityCamera);
    EXPECT_EQ(cameraAt(5.75, spans), identityCamera);
    EXPECT_EQ(cameraAt(6.5 - 0.7, spans), identityCamera);
    EXPECT_GT(cameraAt(6.5 - 0.68, spans).scale, 1);
    EXPECT_NEAR(estimatedBoundaryCost(0, preparedSpans(spans), 0.5), 1.15 + 0.69, 1e-12);
}

TEST(TargetStateTest, IsolatedSpanCostsTheNominalWindowsAndOutsideTheListNothing)
{
    std::vector<ZoomSpan> spans { clickSpan(0, 5, { 0.4, 0.5 }) };
    EXPECT_NEAR(estimatedBoundaryCost(0, spans, 0.5), 2.3, 1e-12);
    EXPECT_EQ(estimatedBoundaryCost(1, spans, 0.5), 0);
    EXPECT_EQ(estimatedBoundaryCost(static_cast<std::size_t>(-1), spans, 0.5), 0);
}

TEST(TargetStateTest, InstantSpanCutsInAndOut)
{
    ZoomSpan span = clickSpan(5, 8, { 0.9, 0.9 });
    span.instantAnimation = true;
    CameraState start = cameraAt(5, { span }, 0.5);
    EXPECT_EQ(cameraAt(5 - 0.6, { span }, 0.5), identityCamera);
    expectCameraNear(cameraAt(5 - 0.49, { span }, 0.5), start, 1e-12);
    EXPECT_EQ(cameraAt(8 + 1e-6, { span }, 0.5), identityCamera);
    // A response below the smallest still gives a window of a millisecond.
    expectCameraNear(cameraAt(5 - 0.0009, { span }, 0), start, 1e-12);
    EXPECT_EQ(cameraAt(5 - 0.0011, { span }, 0), identityCamera);
}

TEST(TargetStateTest, OrderOfSpansDampingAndGlideChangeNothing)
{
    std::vector<ZoomSpan> sorted { clickSpan(0, 3, { 0.3, 0.3 }), clickSpan(3.5, 6, { 0.4, 0.35 }), followingSpan(7, 9, { 0.2, 0.5 }, { 0.7, 0.6 }) };
    std::vector<ZoomSpan> shuffled { sorted[2], sorted[0], sorted[1] };
    auto prepared = preparedSpans(shuffled);
    EXPECT_TRUE(spansAreSortedByStartTime(prepared));
    EXPECT_FALSE(spansAreSortedByStartTime(shuffled));
    for (double time = -2; time < 12; time += 0.1) {
        CameraState expected = targetState(time, preparedSpans(sorted), 0.5, 0, 0, 0.5, nullptr);
        EXPECT_EQ(targetState(time, prepared, 0.5, 0, 0, 0.5, nullptr), expected);
        EXPECT_EQ(targetState(time, prepared, 0.5, 7, -3, 0.5, nullptr), expected);
    }
}

TEST(TargetStateTest, PreparationKeepsEqualStartsInOrderAndSortsLists)
{
    ZoomSpan first = clickSpan(1, 2, { 0.1, 0.1 });
    ZoomSpan second = clickSpan(1, 3, { 0.9, 0.9 });
    second.focusRegions = std::vector<FocusRegion> { { 2, 0.5, 0.5, 0.2, 0.2 }, { 1, 0.4, 0.5, 0.2, 0.2 } };
    auto prepared = preparedSpans({ clickSpan(4, 5, { 0.5, 0.5 }), first, second });
    ASSERT_EQ(prepared.size(), 3u);
    EXPECT_EQ(prepared[0].id, first.id);
    EXPECT_EQ(prepared[1].id, second.id);
    EXPECT_EQ(prepared[1].focusRegions->front().timestamp, 1);
    EXPECT_TRUE(preparedSpans({}).empty());
    EXPECT_EQ(PlaybackPlan { prepared }, PlaybackPlan { prepared });
    EXPECT_NE(PlaybackPlan { prepared }, PlaybackPlan::empty());
}

TEST(BridgedGapTest, NearbyAutomaticSpansGlideFromOneToTheNext)
{
    std::vector<ZoomSpan> spans { clickSpan(0, 5, { 0.4, 0.5 }), clickSpan(5.5, 10, { 0.6, 0.5 }) };
    auto prepared = preparedSpans(spans);
    EXPECT_TRUE(shouldConnectAcrossGap(prepared[0], prepared[1], 0.5));
    CameraState exit = spanCameraState(prepared[0], 5, 0.5, nullptr);
    CameraState entry = spanCameraState(prepared[1], 5.5, 0.5, nullptr);
    expectCameraNear(cameraAt(5, spans), exit, 1e-12);
    for (double time = 5; time < 5.5; time += 0.02) {
        CameraState camera = cameraAt(time, spans);
        EXPECT_GE(camera.scale, 1.9);
        EXPECT_GE(camera.centerX, 0.4 - 0.03);
        EXPECT_LE(camera.centerX, 0.6 + 0.03);
    }
    expectCameraNear(cameraAt(5.5 - 1e-9, spans), entry, 1e-9);
}

TEST(BridgedGapTest, DistantFollowPathsHandOffWithAScaleDip)
{
    std::vector<ZoomSpan> spans { followingSpan(0, 5, { 0.3, 0.5 }, { 0.4, 0.5 }), followingSpan(7, 10, { 0.6, 0.5 }, { 0.8, 0.5 }) };
    auto prepared = preparedSpans(spans);
    EXPECT_TRUE(shouldUseCompressedRetreatHandoff(prepared[0], prepared[1], 0.5));
    CameraState entry = spanCameraState(prepared[1], 7, 0.5, nullptr);
    double lowest = 2;
    for (double time = 5; time < 7; time += 0.05)
        lowest = std::min(lowest, cameraAt(time, spans).scale);
    EXPECT_LT(lowest, 1.95);
    EXPECT_GE(lowest, 0.95 * 2 - 1e-9);
    expectCameraNear(cameraAt(7 - 1e-9, spans), entry, 1e-6);
    EXPECT_NEAR(cameraAt(6, spans).centerX, 0.5, 0.05);
}

TEST(BridgedGapTest, ManualSpanDoesNotBridgeToADistantAutomaticOne)
{
    ZoomSpan manual = test::autoSpan(0, 5, 2);
    manual.mode = ZoomMode::manual;
    manual.manualCenter = Point { 0.3, 0.5 };
    std::vector<ZoomSpan> spans { manual, clickSpan(5.5, 10, { 0.8, 0.5 }) };
    auto prepared = preparedSpans(spans);
    EXPECT_FALSE(shouldConnectAcrossGap(prepared[0], prepared[1], 0.5));
    EXPECT_FALSE(connectedState(5.2, prepared, 0.5, 0, 0, 0.5, nullptr));
}

TEST(BridgedGapTest, TransitionTimingAndProgress)
{
    ZoomSpan manual = test::autoSpan(0, 5, 2);
    manual.mode = ZoomMode::manual;
    CameraState same { 2, 0.5, 0.5 };
    EXPECT_NEAR(connectedTransitionDuration(manual, manual, 0.2, same, same, 0.9), 0.75, 1e-12);
    ZoomSpan automatic = test::autoSpan(0, 5, 2);
    EXPECT_NEAR(connectedTransitionDuration(automatic, automatic, 0.5, same, same, 0.1), 0.5, 1e-12);
    EXPECT_NEAR(connectedTransitionDuration(automatic, automatic, 0.2, same, same, 0.1), 0.2, 1e-12);
    EXPECT_TRUE(std::isfinite(connectedTransitionDuration(automatic, automatic, 0.5, same, same, notANumber)));
    EXPECT_EQ(connectedTransitionProgress(0), 0);
    EXPECT_DOUBLE_EQ(connectedTransitionProgress(1), 1);
    EXPECT_GT(connectedTransitionProgress(0.75), normalizedDampedCameraProgress(0.75));
}

TEST(ZoomTransformTest, OffsetsOfTheViewCentreWithinTheFrame)
{
    struct Case {
        const char* name;
        CameraState camera;
        ZoomTransform expected;
    };
    std::vector<Case> cases {
        { "corner at scale 2", { 2, 0, 1 }, { 2, -0.5, 0.5 } },
        { "centre at scale 4", { 4, 0.5, 0.5 }, { 4, 0, 0 } },
        { "barely zoomed", { 1.0000005, 0.1, 0.9 }, ZoomTransform::identity() },
        { "below 1", { 0.5, 0.2, 0.2 }, ZoomTransform::identity() },
        { "not a number", { notANumber, 0.2, 0.2 }, ZoomTransform::identity() },
        { "centre not a number", { 2, notANumber, 0.75 }, { 2, 0, 0.5 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ZoomTransform::from(testCase.camera), testCase.expected);
    }
}

TEST(AnalysisCameraServicesTest, TheAnalysisReachesEveryCameraOperation)
{
    const auto& services = ZoomAnalyzer::CameraServices::production();
    EXPECT_TRUE(services.followPathReport && services.cameraKeyframes && services.editorialBaseKeyframes && services.representativeFocus
        && services.shouldConnectAcrossGap && services.estimatedBoundaryCost && services.cameraPan && services.orderedCameraKeyframes
        && services.preparedSpans && services.targetState);
    std::vector<ZoomSpan> spans { clickSpan(0, 5, { 0.4, 0.5 }) };
    EXPECT_NEAR(services.estimatedBoundaryCost(0, spans, 0.5), 2.3, 1e-12);
    EXPECT_EQ(services.targetState(2, services.preparedSpans(spans), 0.5, 0, 0, 0.5, nullptr), (CameraState { 2, 0.4, 0.5 }));
}

}


// A span's entry stops at a cut, never at a split: the clip before a split ends on the very picture the
// next one starts with, so the camera begins to move where it would with no split at all.
TEST(ZoomInterpolator, AnEntryIsShortenedByACutButNotByASplit)
{
    const std::vector<ZoomSpan> spans = preparedSpans({ test::autoSpan(5.2, 8) });
    const auto clip = [](double start, double end, double sourceStart, double sourceEnd) {
        Clip made;
        made.startTime = start;
        made.endTime = end;
        made.sourceStart = sourceStart;
        made.sourceEnd = sourceEnd;
        return made;
    };
    const auto scaleAt = [&](double time, const std::vector<Clip>& clips) {
        return targetStateInClips(time, spans, clips, 0.5, 0.9, 0.3, 0.5, nullptr).scale;
    };
    const std::vector<Clip> whole { clip(0, 10, 0, 10) };
    const std::vector<Clip> split { clip(0, 5, 0, 5), clip(5, 10, 5, 10) };
    // The second half trimmed from the start of a later take: a cut at 5.
    const std::vector<Clip> cut { clip(0, 3, 0, 3), clip(3, 8, 5, 10) };
    const double beforeTheSplit = 4.8;
    ASSERT_GT(scaleAt(beforeTheSplit, whole), 1.001) << "the entry has begun 0.4 s before the span";
    EXPECT_DOUBLE_EQ(scaleAt(beforeTheSplit, split), scaleAt(beforeTheSplit, whole));
    EXPECT_DOUBLE_EQ(scaleAt(5.0, cut), 1.0);
    EXPECT_GT(scaleAt(5.1, cut), 1.0);
}

}
