#include "app/model/recording/CursorRecording.h"

#include "app/model/tests/CursorTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <gtest/gtest.h>
#include <limits>

namespace cursorRecordingRobustnessTests {

using namespace kestrovane;
using test::sampleAt;

namespace {

using test::notANumber;

}

TEST(CursorRecordingRobustness, DamagedTracksNeverCrashOrHang)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<CursorSample> damaged = {
        sampleAt(3, 0.5, 0.5, true), sampleAt(1, notANumber, 0.5, true), sampleAt(notANumber, 0.5, 0.5),
        sampleAt(2, infinity, -infinity, true), sampleAt(2, 0.4, 0.4, false), sampleAt(-infinity, 0.5, 0.5, true),
        sampleAt(infinity, 0.6, 0.6), sampleAt(5, 0.5, 0.5, true), sampleAt(5, 0.9, 0.9, true), sampleAt(7, 0.9, 0.9),
    };
    for (Size size : { Size { 0, 0 }, Size { -5, 10 }, Size { notANumber, notANumber }, Size { infinity, 1 }, Size { 1920, 1080 } }) {
        for (double rate : { 0.0, -60.0, notANumber, infinity, 120.0 }) {
            CursorRecording recording(rate, size, size, notANumber, damaged);
            recording.fillStationaryGaps(10.0);
            recording.fillStationaryGaps(infinity);
            for (double time : { -infinity, -1.0, 0.0, 1.5, 2.0, 4.0, 5.0, 6.0, 7.5, infinity, notANumber }) {
                recording.cursorKind(time);
                const double depth = recording.clickInteractionDepth(time);
                ASSERT_TRUE(depth >= 0 && depth <= 1) << depth;
                recording.cursorDisplayRenderablePosition(time, true);
                if (auto raw = recording.cursorDisplayRenderablePosition(time, false)) {
                    ASSERT_TRUE(raw->x >= 0 && raw->x <= 1 && raw->y >= 0 && raw->y <= 1);
                }
                recording.renderedVelocity(time, notANumber);
                const double attenuation = recording.clickVisualAlignmentAttenuation(time);
                ASSERT_TRUE(attenuation >= 0 && attenuation <= 1) << attenuation;
                recording.dragAlignedDisplayPosition(time, { notANumber, 0.5 });
            }
            recording.visualClickEvents(true);
            EXPECT_EQ(recording.suppressingTerminalClick({ 5, { 0.5, 0.5 }, infinity, 1e9 }).samples().size(), recording.samples().size());
            recording.suppressingTerminalClick({ 5, { 0.5, 0.5 }, 10, 1e9 });
        }
    }
}

}
