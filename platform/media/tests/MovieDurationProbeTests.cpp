#include "platform/media/readers/MovieDurationProbe.h"

#include "platform/media/core/MediaError.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

namespace movieDurationProbeTests {

using namespace kestrovane;

namespace {

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

}

TEST(MovieDurationProbe, ReadsTheLengthOfAMovie)
{
    test::TemporaryDirectory folder;
    const auto movie = folder / "clip.mov";
    test::writeClip(movie, { .frameTimes = test::evenFrameTimes(2.0, 10), .lastFrameDuration = 0.1 });

    auto seconds = probeMovieDuration(movie);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_NEAR(*seconds, 2.0, 0.01);

    // An interrupt that is asked and never fires leaves the answer alone.
    std::atomic<int> asked = 0;
    auto withInterrupt = probeMovieDuration(movie, [&] {
        ++asked;
        return false;
    });
    EXPECT_EQ(withInterrupt, seconds);
    EXPECT_GT(asked.load(), 0);
}

TEST(MovieDurationProbe, AnythingButAReadableMovieGivesNone)
{
    test::TemporaryDirectory folder;
    const auto movie = folder / "clip.mov";
    test::writeClip(movie, { .frameTimes = test::evenFrameTimes(1.0, 10) });
    const auto bytes = readBytes(movie);

    struct Case {
        const char* name;
        std::function<std::filesystem::path()> make;
        ProbeInterrupt interrupt;
        // A file whose container is recognised but does not open is a damaged movie.
        MediaError::Code code = MediaError::Code::openFailed;
        const char* message = "The media file couldn’t be opened.";
    };
    const std::vector<Case> cases = {
        { "missing", [&] { return folder / "missing.mov"; }, {} },
        { "empty", [&] { writeBytes(folder / "empty.mov", ""); return folder / "empty.mov"; }, {} },
        { "text", [&] { writeBytes(folder / "notes.mov", "not a movie at all"); return folder / "notes.mov"; }, {} },
        { "truncated", [&] { writeBytes(folder / "cut.mov", bytes.substr(0, bytes.size() / 3)); return folder / "cut.mov"; }, {},
            MediaError::Code::damaged, "The media file is damaged." },
        { "folder", [&] { std::filesystem::create_directory(folder / "dir.mov"); return folder / "dir.mov"; }, {} },
        { "named pipe", [&] { ::mkfifo((folder / "pipe.mov").c_str(), 0600); return folder / "pipe.mov"; }, {} },
        { "interrupted", [&] { return movie; }, [] { return true; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto path = testCase.make();
        EXPECT_EQ(probeMovieDuration(path, testCase.interrupt), std::nullopt);
        // The reading form says why.
        try {
            readMovieProbe(path, testCase.interrupt);
            ADD_FAILURE() << "read as a movie";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.mediaCode(), testCase.code);
            EXPECT_EQ(error.message(), testCase.message);
        }
    }
}

TEST(MovieDurationProbe, OnlyAVideoStreamThatMovesMakesAMovie)
{
    test::TemporaryDirectory folder;
    struct Case {
        const char* name;
        std::function<std::filesystem::path()> make;
        bool hasVideoStream;
        bool hasDuration;
    };
    const std::vector<Case> cases = {
        { "movie", [&] { test::writeClip(folder / "clip.mov", { .frameTimes = test::evenFrameTimes(1.0, 10) }); return folder / "clip.mov"; },
            true, true },
        { "sound only", [&] { test::writeAudioOnlyClip(folder / "sound.mov", 1.0); return folder / "sound.mov"; }, false, true },
        { "sound with cover art", [&] { test::writeAudioWithCoverArtClip(folder / "song.m4a", 1.0); return folder / "song.m4a"; }, false, true },
        // A track that never held a frame is not reported as a stream.
        { "video track without frames", [&] { test::writeEmptyVideoClip(folder / "empty.mov"); return folder / "empty.mov"; }, false, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto path = testCase.make();
        const auto probe = probeMovie(path);
        ASSERT_TRUE(probe.has_value());
        EXPECT_EQ(probe->hasVideoStream, testCase.hasVideoStream);
        EXPECT_EQ(probe->duration.has_value(), testCase.hasDuration);
        EXPECT_EQ(probeMovieDuration(path), probe->duration);
    }
}

}
