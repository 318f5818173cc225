#include "platform/fs/VolumeCapacity.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TmpfsVolumeRun.h"

#include <gtest/gtest.h>

#include <string>

namespace volumeCapacityTests {

using namespace kestrovane;

TEST(VolumeCapacity, AVolumeAnswersWhatIsLeftOnItAsItFills)
{
    constexpr std::int64_t volumeBytes = 1024 * 1024;
    auto run = test::TmpfsVolumeRun::run(volumeBytes, [](const std::filesystem::path& volume, test::VolumeObservations& seen) {
        auto empty = availableCapacityForImportantUsage(volume);
        test::writeFile(volume / "half.bin", std::string(volumeBytes / 2, 'x'));
        auto half = availableCapacityForImportantUsage(volume / "half.bin");
        seen["empty"] = empty ? std::to_string(*empty) : "none";
        seen["half"] = half ? std::to_string(*half) : "none";
    });
    if (run.problem)
        GTEST_SKIP() << "no volume of our own: " << *run.problem;
    auto& seen = run.observations;
    EXPECT_FALSE(seen.contains("uncaught")) << seen["uncaught"];
    EXPECT_EQ(seen["empty"], std::to_string(volumeBytes));
    EXPECT_EQ(seen["half"], std::to_string(volumeBytes / 2));
}

TEST(VolumeCapacity, APathThatDoesNotExistHasNoAnswer)
{
    test::TemporaryDirectory folder;
    EXPECT_EQ(availableCapacityForImportantUsage(folder / "missing" / "file.mov"), std::nullopt);
    auto present = availableCapacityForImportantUsage(folder.path());
    ASSERT_TRUE(present);
    EXPECT_GE(*present, 0);
}

}
