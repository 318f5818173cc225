#include "app/ui/export/ExportProgressText.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace kestrovane;

namespace ExportProgressTextTests {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(ExportProgressText, ThePhaseCaptionFollowsTheFormatTheProgressAndARetry)
{
    struct Case {
        const char* name;
        ExportFormat format;
        double progress;
        bool retrying;
        const char* caption;
    };
    const std::vector<Case> cases {
        { "a GIF starts with its palette", ExportFormat::gif, 0, false, "Building the color palette…" },
        { "a GIF just below 0.1", ExportFormat::gif, 0.0999, false, "Building the color palette…" },
        { "a GIF at 0.1", ExportFormat::gif, 0.1, false, "Exporting the GIF…" },
        { "a GIF just below 0.97", ExportFormat::gif, 0.9699, false, "Exporting the GIF…" },
        { "a GIF at 0.97", ExportFormat::gif, 0.97, false, "Finishing up…" },
        { "a GIF at 1", ExportFormat::gif, 1, false, "Finishing up…" },
        { "a video at 0", ExportFormat::mp4, 0, false, "Exporting the video…" },
        { "a video just below 0.95", ExportFormat::mp4, 0.9499, false, "Exporting the video…" },
        { "a video at 0.95", ExportFormat::mp4, 0.95, false, "Finishing up…" },
        { "a PNG at 0", ExportFormat::png, 0, false, "Exporting the image…" },
        { "a JPEG at 1", ExportFormat::jpeg, 1, false, "Exporting the image…" },
        { "a retry of a video past its finish", ExportFormat::mp4, 0.99, true, "Retrying with a different encoder…" },
        { "a retry of a GIF past its finish", ExportFormat::gif, 0.98, true, "Retrying with a different encoder…" },
        { "a retry of a GIF at its palette", ExportFormat::gif, 0, true, "Retrying with a different encoder…" },
        { "a retry of an image", ExportFormat::png, 0.5, true, "Retrying with a different encoder…" },
        { "a GIF with no number is at its start", ExportFormat::gif, notANumber, false, "Building the color palette…" },
        { "a video beyond the whole finishes", ExportFormat::mp4, 7, false, "Finishing up…" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportProgressText::phaseCaption(c.format, c.progress, c.retrying), c.caption);
    }
}

TEST(ExportProgressText, ThePercentIsTruncatedAndHeldToAWhole)
{
    struct Case {
        const char* name;
        double progress;
        const char* text;
    };
    const std::vector<Case> cases {
        { "nothing yet", 0, "0%" },
        { "just below one percent", 0.0099, "0%" },
        { "a half", 0.5, "50%" },
        { "just below the whole is not rounded up", 0.996, "99%" },
        { "the whole", 1, "100%" },
        { "beyond the whole", 1.7, "100%" },
        { "negative", -0.3, "0%" },
        { "not a number", notANumber, "0%" },
        { "infinite", infinity, "0%" },
        { "negative infinity", -infinity, "0%" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportProgressText::percentText(c.progress), c.text);
    }
}

TEST(ExportProgressText, TheRemainingTimeIsToldInMinutesAndSecondsOnlyWithAnEstimate)
{
    struct Case {
        const char* name;
        std::optional<double> seconds;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases {
        { "no estimate", std::nullopt, std::nullopt },
        { "seconds", 42, "About 42s left" },
        { "minutes and seconds", 125, "About 2m 5s left" },
        { "over an hour, never hours", 3725, "About 62m 5s left" },
        { "no number", notANumber, std::nullopt },
        { "infinite", infinity, std::nullopt },
        { "negative", -5, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportProgressText::estimatedRemainingText(c.seconds), c.text);
    }
}

TEST(ExportProgressText, TheFillIsNeverNarrowerThanADotNorWiderThanTheTrack)
{
    struct Case {
        const char* name;
        double progress;
        double width;
        double fraction;
    };
    const std::vector<Case> cases {
        { "nothing on a 100-point bar is a dot", 0, 100, 0.08 },
        { "a small progress is a dot", 0.01, 100, 0.08 },
        { "a half", 0.5, 100, 0.5 },
        { "the whole", 1, 100, 1 },
        { "beyond the whole stays in the track", 3, 100, 1 },
        { "no number is a dot", notANumber, 100, 0.08 },
        { "infinite is a dot", infinity, 100, 0.08 },
        { "a bar narrower than the dot is full", 0, 5, 1 },
        { "a bar of no width", 0.4, 0, 0.4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(ExportProgressText::fillFraction(c.progress, c.width), c.fraction);
    }
}

}
