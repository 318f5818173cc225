#include "app/ui/editor/captions/CaptionTimeLabelText.h"
#include "app/ui/editor/captions/InspectorCaptionTimeLabel.h"
#include "app/ui/editor/captions/tests/CaptionsTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/DSTabularDigitsLabel.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

const std::string emDash = "\u2014";

TEST(CaptionTimeLabelTextTest, TimesReadAsFlooredTenthsOfUnwrappedMinutes)
{
    const double largest = std::nextafter(9223372036854776.0, 0.0);
    const std::vector<std::pair<double, std::string>> cases {
        { 0, "0:00.0" },
        { 2.05, "0:02.0" },
        { 0.99, "0:00.9" },
        { 59.96, "0:59.9" },
        { 65.27, "1:05.2" },
        { 4523.99, "75:23.9" },
        { 3600 * 30 + 0.5, "1800:00.5" },
        { 1e12, "16666666666:40.0" },
        { largest, "153722867280912:54.4" },
        { 9223372036854776.0, emDash },
        { -0.01, emDash },
        { std::numeric_limits<double>::quiet_NaN(), emDash },
        { std::numeric_limits<double>::infinity(), emDash },
        { -std::numeric_limits<double>::infinity(), emDash },
    };
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(captionTimeLabel(seconds), text);
    }
}

using TimeLabelTest = KitTest;

TranscriptCaptionCue cue(double start, double end, TranscriptCaptionCue::SplitBasis basis = TranscriptCaptionCue::SplitBasis::complete)
{
    return captionCue(Uuid::random(), start, end, basis);
}

TEST_F(TimeLabelTest, TheLabelShowsTheRangeOrWhyThereIsNoneWithItsMarks)
{
    using Basis = TranscriptCaptionCue::SplitBasis;
    struct Case {
        const char* name;
        InspectorCaptionTimeLabel::Value value;
        const char* range;
        const char* unplaced;
        bool review;
        bool playing;
    };
    const std::vector<Case> cases {
        { "a whole caption", { cue(0, 2.05), false, false }, "0:00.0 \u2013 0:02.0", nullptr, false, false },
        { "more than an hour", { cue(3599.95, 4523.99), false, false }, "59:59.9 \u2013 75:23.9", nullptr, false, false },
        { "word timings", { cue(1, 2, Basis::wordTimings), false, true }, "0:01.0 \u2013 0:02.0", nullptr, false, true },
        { "estimated", { cue(1, 2, Basis::estimated), false, false }, "0:01.0 \u2013 0:02.0", nullptr, true, false },
        { "mapping failed", { std::nullopt, true, false }, nullptr, "Timing unavailable", false, false },
        { "outside the edit, playing", { std::nullopt, false, true }, nullptr, "Outside Current Edit", false, true },
    };
    InspectorCaptionTimeLabel label;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        label.setValue(testCase.value);
        if (testCase.range) {
            ASSERT_TRUE(label.range());
            EXPECT_EQ(label.range()->text().toStdString(), testCase.range);
            EXPECT_FALSE(label.unplacedMark());
        } else {
            EXPECT_FALSE(label.range());
            ASSERT_TRUE(label.unplacedMark());
            EXPECT_EQ(label.unplacedMark()->accessibleName().toStdString(), testCase.unplaced);
            EXPECT_TRUE(label.unplacedMark()->text().isEmpty()) << "the reason is spoken, not shown";
        }
        EXPECT_EQ(label.reviewMark() != nullptr, testCase.review);
        if (label.reviewMark()) {
            EXPECT_EQ(label.reviewMark()->accessibleName().toStdString(), "Review Timing");
            EXPECT_EQ(label.reviewMark()->toolTip().toStdString(), "Review Timing");
        }
        EXPECT_EQ(label.playingMark() != nullptr, testCase.playing);
        if (label.playingMark()) {
            EXPECT_EQ(label.playingMark()->accessibleName().toStdString(), "Playing");
        }
    }
}

}
}
