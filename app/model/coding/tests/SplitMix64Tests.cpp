#include "app/model/coding/SplitMix64.h"

#include <gtest/gtest.h>

namespace kestrovane::splitMix64Tests {
namespace {

// The published reference sequence of SplitMix64 from the state 0, so that a change of the mixing
// constants or of the order of advancing and mixing shows here.
TEST(SplitMix64, FollowsTheReferenceSequence)
{
    SplitMix64 generator(0);
    EXPECT_EQ(generator.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(generator.next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(generator.next(), 0x06C45D188009454Full);
}

TEST(SplitMix64, AdvancesTheStateByTheIncrementPerDraw)
{
    SplitMix64 generator(0x5EEDD17E12B4C0DEull);
    generator.next();
    generator.next();
    EXPECT_EQ(generator.state(), 0x5EEDD17E12B4C0DEull + 2 * 0x9E3779B97F4A7C15ull);

    SplitMix64 same(0x5EEDD17E12B4C0DEull);
    SplitMix64 other(0x5EEDD17E12B4C0DFull);
    EXPECT_NE(same.next(), other.next());
}

}
}
