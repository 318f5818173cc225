#include "app/editor/export/runs/ImageExportOwnershipState.h"

#include <gtest/gtest.h>
#include <limits>

using namespace kestrovane;

TEST(ImageExportOwnershipState, LeasesCarryGrowingGenerationsAndAnEndedOneIsNoLongerAccepted)
{
    ImageExportOwnershipState state;
    const auto first = state.begin(ImageExportOwner::exportSheet());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->generation, 1u);
    EXPECT_FALSE(state.begin(ImageExportOwner::clipboard()));
    EXPECT_FALSE(state.begin(ImageExportOwner::exportSheet()));
    EXPECT_EQ(state.generation, 1u);
    EXPECT_EQ(state.activeLease, first);

    EXPECT_TRUE(state.release(*first));
    const auto second = state.begin(ImageExportOwner::exportSheet());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->generation, 2u);
    EXPECT_FALSE(state.owns(*first));
    EXPECT_FALSE(state.release(*first));
    EXPECT_TRUE(state.owns(*second));
}

TEST(ImageExportOwnershipState, OwnersAreEqualOnlyAsTheSameCaseWithTheSameRun)
{
    const ImageExportLease five { ImageExportOwner::automation(5), 3 };
    const ImageExportLease six { ImageExportOwner::automation(6), 3 };
    EXPECT_NE(five, six);
    EXPECT_NE(ImageExportOwner::exportSheet(), ImageExportOwner::clipboard());
    EXPECT_EQ(ImageExportOwner::automation(5), five.owner);
}

TEST(ImageExportOwnershipState, TheGenerationWrapsAfterItsLargestValue)
{
    ImageExportOwnershipState state;
    state.generation = std::numeric_limits<std::uint64_t>::max();
    const auto lease = state.begin(ImageExportOwner::clipboard());
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->generation, 0u);
}
