#include "app/editor/export/runs/VideoExportOwnershipState.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrovane;

namespace {

const Uuid sheetSession = *Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const Uuid otherSheetSession = *Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC96400");

}

TEST(VideoExportOwnershipState, BeginIsRefusedWhileAnExportRuns)
{
    struct Case {
        const char* name;
        VideoExportOwner secondOwner;
    };
    const std::vector<Case> cases = {
        { "the same sheet session again", VideoExportOwner::exportSheet(sheetSession) },
        { "another sheet session", VideoExportOwner::exportSheet(otherSheetSession) },
        { "an automation run", VideoExportOwner::automation(3) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoExportOwnershipState state;
        auto first = state.begin(VideoExportOwner::exportSheet(sheetSession));
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, (VideoExportLease { VideoExportOwner::exportSheet(sheetSession), 1 }));

        EXPECT_EQ(state.begin(testCase.secondOwner), std::nullopt);
        EXPECT_EQ(state.activeLease(), first);
        EXPECT_EQ(state.generation(), 1u);
        EXPECT_TRUE(state.owns(*first));
    }
}

TEST(VideoExportOwnershipState, ReleaseEndsOnlyTheActiveLease)
{
    const auto owner = VideoExportOwner::exportSheet(sheetSession);
    struct Case {
        const char* name;
        VideoExportLease released;
        bool releases;
    };
    // The state below runs its second export, of generation 2.
    const std::vector<Case> cases = {
        { "the active lease", { owner, 2 }, true },
        { "the same owner's lease of the earlier run", { owner, 1 }, false },
        { "another owner with the active generation", { VideoExportOwner::automation(0), 2 }, false },
        { "another sheet session with the active generation", { VideoExportOwner::exportSheet(otherSheetSession), 2 },
            false },
        { "a generation not handed out yet", { owner, 3 }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoExportOwnershipState state;
        auto earlier = state.begin(owner);
        ASSERT_TRUE(earlier);
        ASSERT_TRUE(state.release(*earlier));
        auto active = state.begin(owner);
        ASSERT_TRUE(active);

        EXPECT_EQ(state.owns(testCase.released), testCase.releases);
        EXPECT_EQ(state.release(testCase.released), testCase.releases);
        if (testCase.releases) {
            EXPECT_EQ(state.activeLease(), std::nullopt);
            EXPECT_FALSE(state.owns(*active));
        } else {
            EXPECT_EQ(state.activeLease(), active);
            EXPECT_TRUE(state.owns(*active));
        }
        EXPECT_EQ(state.generation(), 2u);
    }
}

TEST(VideoExportOwnershipState, ReleaseWithoutARunningExportChangesNothing)
{
    const auto owner = VideoExportOwner::automation(9);
    VideoExportOwnershipState state;
    EXPECT_FALSE(state.release({ owner, 0 }));
    EXPECT_FALSE(state.release({ owner, 1 }));

    auto lease = state.begin(owner);
    ASSERT_TRUE(lease);
    EXPECT_TRUE(state.release(*lease));
    EXPECT_FALSE(state.release(*lease));
    EXPECT_EQ(state.activeLease(), std::nullopt);
    EXPECT_EQ(state.generation(), 1u);
}

TEST(VideoExportOwnershipState, EveryExportGetsAHigherGeneration)
{
    const std::vector<VideoExportOwner> owners = {
        VideoExportOwner::exportSheet(sheetSession),
        VideoExportOwner::automation(1),
        VideoExportOwner::exportSheet(sheetSession),
        VideoExportOwner::automation(1),
    };
    VideoExportOwnershipState state;
    std::vector<VideoExportLease> handedOut;
    for (const auto& owner : owners) {
        auto lease = state.begin(owner);
        ASSERT_TRUE(lease);
        EXPECT_EQ(lease->owner, owner);
        EXPECT_EQ(lease->generation, handedOut.size() + 1);
        EXPECT_EQ(state.generation(), lease->generation);
        // A refused begin does not use up a generation.
        EXPECT_EQ(state.begin(owner), std::nullopt);
        EXPECT_EQ(state.generation(), lease->generation);
        // No lease of an earlier run, even of the same owner, ends this one.
        for (const auto& earlier : handedOut) {
            SCOPED_TRACE(earlier.generation);
            EXPECT_FALSE(state.release(earlier));
            EXPECT_EQ(state.activeLease(), lease);
        }
        ASSERT_TRUE(state.release(*lease));
        handedOut.push_back(*lease);
    }
}

TEST(VideoExportOwnershipState, TheGenerationWrapsAfterTheLargestValue)
{
    VideoExportOwnershipState state(UINT64_MAX - 1);
    auto last = state.begin(VideoExportOwner::automation(1));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->generation, UINT64_MAX);
    ASSERT_TRUE(state.release(*last));

    auto wrapped = state.begin(VideoExportOwner::automation(1));
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->generation, 0u);
    EXPECT_EQ(state.generation(), 0u);
    // The lease before the wrap is not the active one, though its owner is the same.
    EXPECT_FALSE(state.owns(*last));
    EXPECT_FALSE(state.release(*last));
    EXPECT_TRUE(state.owns(*wrapped));
}
