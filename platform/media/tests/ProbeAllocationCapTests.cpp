#include "platform/media/core/ProbeAllocationCap.h"

#include "platform/media/core/MediaError.h"
#include "platform/media/readers/MovieDurationProbe.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

extern "C" {
#include <libavutil/mem.h>
}

namespace probeAllocationCapTests {

using namespace kestrovane;

namespace {

// Larger than the cap, well within FFmpeg's own limit: it is refused only while a cap is held.
constexpr std::size_t requestAboveTheCap = ProbeAllocationCap::largestAllocation + (std::size_t(88) << 20);

bool allocates(std::size_t size)
{
    void* block = av_malloc(size);
    av_free(block);
    return block != nullptr;
}

std::optional<MediaError> probeError(const std::filesystem::path& path)
{
    try {
        readMovieProbe(path);
    } catch (const MediaError& error) {
        return error;
    }
    return std::nullopt;
}

}

TEST(ProbeAllocationCap, IsHeldWhileAnyProbeHoldsItAndTakenOffByTheLast)
{
    ASSERT_TRUE(allocates(requestAboveTheCap));
    std::optional<ProbeAllocationCap> first;
    first.emplace();
    EXPECT_FALSE(allocates(requestAboveTheCap));
    EXPECT_TRUE(allocates(std::size_t(64) << 20));
    {
        ProbeAllocationCap second;
        first.reset();
        // The first one's end leaves the second one's probe capped.
        EXPECT_FALSE(allocates(requestAboveTheCap));
    }
    EXPECT_TRUE(allocates(requestAboveTheCap));
}

TEST(ProbeAllocationCap, AMovieDeclaringTablesNoMovieHasIsRefusedAsDamaged)
{
    test::TemporaryDirectory folder;
    const auto hostile = folder / "small.mp4";
    test::writeMovieDeclaringAHugeChunkTable(hostile);
    ASSERT_LT(std::filesystem::file_size(hostile), 200u);

    const auto error = probeError(hostile);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->mediaCode(), MediaError::Code::damaged);
    EXPECT_EQ(error->code(), "mediaDamaged");
    EXPECT_EQ(error->message(), "The media file is damaged.");
    EXPECT_EQ(error->details().at("detail"), "media file open: the file declares more than 512 MiB of tables");
    // The cap ends with the probe.
    EXPECT_TRUE(allocates(requestAboveTheCap));

    // A real movie still probes under the cap.
    const auto movie = folder / "clip.mov";
    test::writeClip(movie, { .frameTimes = test::evenFrameTimes(1.0, 10) });
    EXPECT_TRUE(readMovieProbe(movie).hasVideoStream);
}

}
