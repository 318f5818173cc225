#include "platform/capture/CursorReferenceDisplayResolver.h"

#include "tests/support/PrivateXServer.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrovane::cursorReferenceDisplayResolverTests {
namespace {

using Candidates = std::vector<CursorReferenceDisplayCandidate>;

// A 1920 × 1080 primary and a 2560 × 1440 display above it.
Candidates primaryAndAbove()
{
    return CursorReferenceDisplayResolver::candidates({
        { 0x101, { 0, 0, 1920, 1080 }, true },
        { 0x1'0000'0202, { 0, -1440, 2560, 1440 }, false },
    });
}

TEST(CursorReferenceDisplayResolverTests, CandidatesFlipAgainstThePrimaryDisplay)
{
    const Candidates candidates = primaryAndAbove();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], (CursorReferenceDisplayCandidate { 0x101, { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 }, 1080 }));
    // The identifier keeps the output id's low 32 bits.
    EXPECT_EQ(candidates[1], (CursorReferenceDisplayCandidate { 0x202, { 0, 1080, 2560, 1440 }, { 0, -1440, 2560, 1440 }, 1440 }));

    // Without a primary mark the first monitor is the primary.
    const Candidates unmarked = CursorReferenceDisplayResolver::candidates({ { 1, { 0, 0, 800, 600 }, false }, { 2, { 800, 0, 1024, 768 }, false } });
    EXPECT_EQ(unmarked[1].cocoaFrame, (Rect { 800, -168, 1024, 768 }));
    EXPECT_TRUE(CursorReferenceDisplayResolver::candidates({}).empty());

    // X11 puts the framebuffer's corner at the root origin: a primary below another display lies at
    // y = 1440 there, and both spaces are shifted so that they start at the primary's corner.
    EXPECT_EQ(CursorReferenceDisplayResolver::candidates({
                  { 0x101, { 0, 1440, 1920, 1080 }, true },
                  { 0x1'0000'0202, { 0, 0, 2560, 1440 }, false },
              }),
        primaryAndAbove());
}

TEST(CursorReferenceDisplayResolverTests, QuartzRectanglesConvertThroughTheirBestDisplay)
{
    struct Case {
        std::string name;
        Candidates candidates;
        Rect quartz;
        Rect cocoa;
    };
    // Side by side in Quartz space; the Cocoa frames are set far apart so that the chosen display shows.
    const Candidates sideBySide {
        { 1, { 0, 0, 1000, 1000 }, { 0, 0, 1000, 1000 }, 1000 },
        { 2, { 1000, 5000, 1000, 1000 }, { 1000, 0, 1000, 1000 }, 1000 },
    };
    const std::vector<Case> cases {
        { "on the primary", primaryAndAbove(), { 100, 50, 200, 100 }, { 100, 930, 200, 100 } },
        { "on the display above", primaryAndAbove(), { 10, -1430, 100, 100 }, { 10, 2410, 100, 100 } },
        { "outside every display", primaryAndAbove(), { 5000, 0, 10, 10 }, { 5000, 1070, 10, 10 } },
        { "no displays", {}, { 0, 0, 10, 10 }, { 0, 1070, 10, 10 } },
        // 60 of its 100 pixels lie on the right display.
        { "straddling, the larger overlap", sideBySide, { 960, 500, 100, 10 }, { 960, 5490, 100, 10 } },
        // 50 and 50: the first listed wins.
        { "straddling evenly", sideBySide, { 950, 500, 100, 10 }, { 950, 490, 100, 10 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CursorReferenceDisplayResolver::cocoaRect(c.quartz, c.candidates, 1080), c.cocoa);
    }
}

TEST(CursorReferenceDisplayResolverTests, LookupsByIdentifier)
{
    const Candidates candidates = primaryAndAbove();
    EXPECT_EQ(CursorReferenceDisplayResolver::referenceDisplayHeight(0x202, candidates, 900), 1440);
    EXPECT_EQ(CursorReferenceDisplayResolver::referenceDisplayHeight(0x303, candidates, 900), 900);
    EXPECT_EQ(CursorReferenceDisplayResolver::referenceDisplayHeight(std::nullopt, candidates, 900), 900);
    EXPECT_EQ(CursorReferenceDisplayResolver::quartzFrame(0x202, candidates), (Rect { 0, -1440, 2560, 1440 }));
    EXPECT_FALSE(CursorReferenceDisplayResolver::quartzFrame(0x303, candidates));
    EXPECT_FALSE(CursorReferenceDisplayResolver::quartzFrame(std::nullopt, candidates));
}

TEST(CursorReferenceDisplayResolverTests, CandidatesAreFoundByIdentifierAndByOverlap)
{
    const Candidates candidates = primaryAndAbove();
    EXPECT_EQ(CursorReferenceDisplayResolver::candidate(0x202, candidates), candidates[1]);
    EXPECT_FALSE(CursorReferenceDisplayResolver::candidate(0x303, candidates));
    EXPECT_FALSE(CursorReferenceDisplayResolver::candidate(std::nullopt, candidates));

    struct Case {
        std::string name;
        Rect rect;
        Rect CursorReferenceDisplayCandidate::*frame;
        std::optional<std::uint32_t> displayID;
    };
    const std::vector<Case> cases {
        { "on the primary", { 10, 10, 100, 100 }, &CursorReferenceDisplayCandidate::quartzFrame, 0x101 },
        // Above the primary in Quartz space, which is where the upper display's Cocoa frame is not.
        { "above, by Quartz frames", { 10, -500, 100, 100 }, &CursorReferenceDisplayCandidate::quartzFrame, 0x202 },
        { "above, by Cocoa frames", { 10, -500, 100, 100 }, &CursorReferenceDisplayCandidate::cocoaFrame, std::nullopt },
        { "straddling, the larger overlap", { 10, -40, 100, 100 }, &CursorReferenceDisplayCandidate::quartzFrame, 0x101 },
        { "straddling evenly, the earlier", { 10, -50, 100, 100 }, &CursorReferenceDisplayCandidate::quartzFrame, 0x101 },
        { "touching an edge only", { 1920, 10, 100, 100 }, &CursorReferenceDisplayCandidate::quartzFrame, std::nullopt },
        { "not a number", { std::nan(""), 0, 100, 100 }, &CursorReferenceDisplayCandidate::quartzFrame, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto best = CursorReferenceDisplayResolver::bestMatchingCandidate(c.rect, candidates, c.frame);
        EXPECT_EQ(best ? std::optional(best->displayID) : std::nullopt, c.displayID);
    }
    EXPECT_FALSE(CursorReferenceDisplayResolver::bestMatchingCandidate({ 0, 0, 10, 10 }, {}, &CursorReferenceDisplayCandidate::quartzFrame));
}

TEST(CursorReferenceDisplayResolverTests, VirtualScreenIsListedWithItsSize)
{
    test::PrivateXServer server;
    if (!server.started()) {
        if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
            FAIL() << server.failure();
        GTEST_SKIP() << server.failure();
    }
    const Candidates candidates = CursorReferenceDisplayResolver::currentCandidates();
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].quartzFrame, (Rect { 0, 0, 1280, 800 }));
    EXPECT_EQ(candidates[0].cocoaFrame, (Rect { 0, 0, 1280, 800 }));
    EXPECT_EQ(candidates[0].referenceHeight, 800);
    EXPECT_NE(candidates[0].displayID, 0u);
    EXPECT_EQ(CursorReferenceDisplayResolver::cocoaRect({ 10, 20, 30, 40 }, candidates, 0), (Rect { 10, 740, 30, 40 }));
    EXPECT_TRUE(CursorReferenceDisplayResolver::currentCandidates(":9999").empty());
}

}
}
