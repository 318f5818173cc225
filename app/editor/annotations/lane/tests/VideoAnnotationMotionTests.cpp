#include "app/editor/annotations/lane/VideoAnnotationMotion.h"
#include "app/editor/annotations/lane/tests/AnnotationLaneTestSupport.h"

#include <limits>

using namespace kestrovane;
using VideoAnnotationMotion::autoFrame;

namespace {

const Annotation::Kind text = Annotation::Text { "Hello", {}, 0.05 };
const Annotation::Kind number = Annotation::Number { 3, {}, 0.05 };
const Annotation::Kind arrow = Annotation::Arrow {};
const Annotation::Kind rectangle = Annotation::Rectangle {};
const Annotation::Kind highlight = Annotation::Highlight {};
const Annotation::Kind mosaic = Annotation::Mosaic {};

VideoAnnotationMotionFrame at(const Annotation::Kind& kind, double local, double duration, bool staggers = false)
{
    return autoFrame(kind, local, duration - local, duration, staggers);
}

}

TEST(VideoAnnotationMotion, ShapesGrowTheirStrokeAndFadeOutAtTheEnd)
{
    struct Case {
        const char* name;
        double local;
        double strokeProgress;
        double opacity;
    };
    const Case cases[] = {
        { "start", 0, 0, 1 },
        { "part-way", 0.2, 0.875, 1 },
        { "grown", 0.4, 1, 1 },
        { "before the exit", 9.8, 1, 1 },
        { "half-way out", 9.9, 1, 0.5 },
        { "end", 10, 1, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto frame = at(rectangle, testCase.local, 10);
        EXPECT_NEAR(frame.strokeProgress, testCase.strokeProgress, 1e-9);
        EXPECT_NEAR(frame.opacity, testCase.opacity, 1e-9);
        EXPECT_EQ(frame.scale, 1);
        EXPECT_EQ(frame.rise, 0);
    }
}

TEST(VideoAnnotationMotion, AShortArrowEntersInSixtyPercentOfItsLength)
{
    // k = 0.6 × 0.4 / 0.35, so the stroke is complete after 0.35 k = 0.24 s.
    double timeScale = 0.6 * 0.4 / 0.35;
    EXPECT_NEAR(timeScale, 0.686, 0.001);
    EXPECT_LT(at(arrow, 0.23, 0.4).strokeProgress, 1);
    EXPECT_NEAR(at(arrow, 0.24, 0.4).strokeProgress, 1, 1e-9);
    double progress = 0.1 / (0.35 * timeScale);
    EXPECT_NEAR(at(arrow, 0.1, 0.4).strokeProgress, 1 - std::pow(1 - progress, 3), 1e-9);
    // The exit takes a quarter of the length: 0.1 s.
    EXPECT_NEAR(at(arrow, 0.35, 0.4).opacity, 0.5, 1e-9);
    EXPECT_NEAR(at(arrow, 0.3, 0.4).opacity, 1, 1e-9);
}

TEST(VideoAnnotationMotion, TextRisesIntoPlaceAndWaitsForStrokesWhenStaggered)
{
    auto staggered = at(text, 0.1, 5, true);
    EXPECT_EQ(staggered.opacity, 0);
    EXPECT_NEAR(staggered.rise, 0.008, 1e-12);
    auto plain = at(text, 0.1, 5, false);
    EXPECT_NEAR(plain.opacity, 0.784, 1e-9);
    EXPECT_NEAR(plain.rise, 0.008 * 0.216, 1e-12);
    EXPECT_EQ(plain.strokeProgress, 1);
    auto settled = at(text, 0.37, 5, true);
    EXPECT_NEAR(settled.opacity, 1, 1e-12);
    EXPECT_NEAR(settled.rise, 0, 1e-12);
}

TEST(VideoAnnotationMotion, BadgesPopPastFullSizeBeforeSettling)
{
    auto start = at(number, 0, 5);
    EXPECT_EQ(start.scale, 0.6);
    EXPECT_EQ(start.opacity, 0);
    EXPECT_NEAR(at(number, 0.2, 5).scale, 1.029, 0.002);
    double largest = 0;
    for (double local = 0.01; local < 0.28; local += 0.01)
        largest = std::max(largest, at(number, local, 5).scale);
    EXPECT_GT(largest, 1.03);
    EXPECT_EQ(at(number, 0.28, 5).scale, 1);
    EXPECT_EQ(at(number, 1, 5).scale, 1);
    EXPECT_NEAR(at(number, 0.06, 5).opacity, 0.5, 1e-9);
    EXPECT_EQ(at(number, 0.12, 5).opacity, 1);
}

TEST(VideoAnnotationMotion, OverlaysFadeInAndMosaicsAreOpaqueFromTheStart)
{
    EXPECT_EQ(at(mosaic, 0, 5).opacity, 1);
    EXPECT_NEAR(at(mosaic, 4.9, 5).opacity, 0.5, 1e-9);
    EXPECT_NEAR(at(highlight, 0.1, 5).opacity, 0.5, 1e-9);
    EXPECT_EQ(at(highlight, 0.2, 5).opacity, 1);
}

TEST(VideoAnnotationMotion, NoLengthMeansNoScalingAndNoExit)
{
    const double nothing = 0;
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    for (double duration : { nothing, -2.0, notANumber }) {
        SCOPED_TRACE(duration);
        // With k = 1 the arrow stroke is half grown after the ordinary entrance would be: 1 − 0.5³.
        auto frame = autoFrame(arrow, 0.35 * (1 - std::cbrt(0.5)), 0, duration, false);
        EXPECT_NEAR(frame.strokeProgress, 0.5, 1e-9);
        EXPECT_EQ(frame.opacity, 1);
    }
    // A time that is not a number counts as the start of the entrance.
    EXPECT_EQ(autoFrame(number, notANumber, 1, 5, false).scale, 0.6);
    EXPECT_EQ(autoFrame(arrow, notANumber, 1, 5, false).strokeProgress, 0);
}

TEST(VideoAnnotationMotion, StrokeChipKeysComeFromTimedStrokedKindsOnly)
{
    std::vector<Annotation> annotations {
        laneAnnotation(1, 2, arrow),
        laneAnnotation(3, 4, text),
        laneAnnotation(5, 6, mosaic),
        laneAnnotation(7, 8, Annotation::Freehand {}),
        laneAnnotation(9, 10, Annotation::Loupe {}),
    };
    Annotation untimed;
    untimed.kind = rectangle;
    annotations.push_back(untimed);
    auto keys = VideoAnnotationMotion::chipKeysContainingStrokes(annotations);
    EXPECT_EQ(keys, (std::unordered_set<VideoAnnotationChipKey> { { 1000, 2000, false }, { 7000, 8000, false } }));
}
