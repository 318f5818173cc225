#include "platform/exec/ProcessorCount.h"
#include "platform/media/writers/MovSegmentWriter.h"
#include "platform/media/writers/VideoFrameEncoder.h"
#include "platform/media/tests/FfprobeReport.h"
#include "platform/media/tests/MediaWriterDriver.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <sched.h>

namespace videoFrameEncoderTests {

using namespace kestrovane;

namespace {

constexpr int width = 64;
constexpr int height = 48;
constexpr int frameCount = 12;

// Where frame `index` can change: a square drawn at a place of its own in each frame.
PictureRect squareArea(int index)
{
    return { 4 + 4 * index, 10 + 2 * (index % 3), 12, 12 };
}

// A frame of a gradient with a white square in its area; when `outsideVaries`, the gradient's rows
// below every frame's area shift with the index.
std::shared_ptr<const VideoPixelBuffer> paintedFrame(int index, bool outsideVaries)
{
    auto buffer = VideoPixelBuffer::create(bgra32PixelFormatType, width, height);
    const PictureRect square = squareArea(index);
    for (int y = 0; y < height; ++y) {
        const int shift = outsideVaries && y >= 32 ? 9 * index : 0;
        std::uint8_t* row = buffer->plane(0) + static_cast<std::size_t>(y) * buffer->bytesPerRow(0);
        for (int x = 0; x < width; ++x) {
            const bool inSquare = x >= square.left + 2 && x < square.left + square.width - 2 && y >= square.top + 2 && y < square.top + square.height - 2;
            row[4 * x] = static_cast<std::uint8_t>(inSquare ? 250 : 40 + 2 * x + shift);
            row[4 * x + 1] = static_cast<std::uint8_t>(inSquare ? 250 : 30 + 3 * y);
            row[4 * x + 2] = static_cast<std::uint8_t>(inSquare ? 250 : 200 - x - shift);
            row[4 * x + 3] = 255;
        }
    }
    return buffer;
}

// Writes a lossless H.264 movie of the frames (a quality above the top maps to CRF 0), each given the
// changing area `area` makes of its index; whether the writer completed it.
bool writeFrames(const std::filesystem::path& path, bool outsideVaries, const std::function<std::optional<ChangingArea>(int)>& area)
{
    auto writer = MovSegmentWriter::create(path, MovSegmentWriter::FileType::mpeg4);
    auto settings = test::recordingVideoSettings(width, height, VideoCodecType::h264);
    settings.encoderOptions = VideoEncoderOptions { .quality = 2, .keyFrameInterval = 30 };
    auto* video = writer->addVideoInput(settings, std::nullopt);
    if (!video || !writer->startWriting())
        return false;
    writer->startSession(MediaTime::zero());
    test::GeneratedMedia media { .frameCount = frameCount };
    media.writerStopped = [&] { return writer->status() == MediaWriterStatus::failed; };
    media.pixelBuffer = [&](int index) {
        auto buffer = std::const_pointer_cast<VideoPixelBuffer>(paintedFrame(index, outsideVaries));
        buffer->changingArea = area(index);
        return std::shared_ptr<const VideoPixelBuffer>(buffer);
    };
    const bool appended = test::appendGeneratedMedia(*video, {}, media);
    writer->endSession(MediaTime::makeWithSeconds(frameCount / 60.0, 600));
    test::finishAndWait(*writer);
    return appended && writer->status() == MediaWriterStatus::completed;
}

// The pictures of the movie writeFrames writes, decoded: being lossless, they are the pictures coded.
std::vector<std::string> codedPictures(const std::filesystem::path& path, bool outsideVaries,
    const std::function<std::optional<ChangingArea>(int)>& area)
{
    EXPECT_TRUE(writeFrames(path, outsideVaries, area));
    return test::decodedPictureHashes(path);
}

}

TEST(VideoFrameEncoderTests, APictureOfTheSameRunIsConvertedOnlyWhereItOrTheOneBeforeCanChange)
{
    // The pictures are compared decoded, not as packets: libx264's AVX-512 code does not always code
    // equal pictures into equal packets within one process.
    test::TemporaryDirectory folder;
    const auto none = [](int) { return std::optional<ChangingArea>(); };
    const auto steadyRun = [](int index) { return std::optional(ChangingArea { 1, squareArea(index) }); };
    const auto runOfItsOwn = [](int index) { return std::optional(ChangingArea { std::uint64_t(100 + index), squareArea(index) }); };
    const auto oddArea = [](int index) {
        PictureRect area = squareArea(index);
        ++area.left;
        return std::optional(ChangingArea { 1, area });
    };
    const auto steady = codedPictures(folder / "steady.mp4", false, none);
    const auto varying = codedPictures(folder / "varying.mp4", true, none);
    ASSERT_EQ(steady.size(), std::size_t(frameCount));
    ASSERT_NE(steady, varying);

    struct Case {
        const char* name;
        bool outsideVaries;
        std::function<std::optional<ChangingArea>(int)> area;
        // The movie coded from the whole of every picture that these pictures must match.
        const std::vector<std::string>& expected;
    };
    const Case cases[] = {
        // The square moves, so the last frame's area has to be converted again too.
        { "steady outside a moving area", false, steadyRun, steady },
        // Outside its area each picture is taken to hold what the first one does.
        { "a run whose outside is not steady keeps the first picture's", true, steadyRun, steady },
        { "a run of its own for each picture", true, runOfItsOwn, varying },
        { "an area off the chroma blocks", true, oddArea, varying },
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(codedPictures(folder / (std::string(example.name) + ".mp4"), example.outsideVaries, example.area), example.expected);
    }
}

TEST(VideoFrameEncoderTests, APictureLeftUnwrittenOutsideItsAreaIsRefusedWhereNothingStandsForThosePixels)
{
    test::TemporaryDirectory folder;
    // Every picture but the first of the run may leave its outside unwritten.
    EXPECT_TRUE(writeFrames(folder / "later.mp4", false, [](int index) {
        return std::optional(ChangingArea { 1, squareArea(index), index > 0 });
    }));
    EXPECT_FALSE(writeFrames(folder / "first.mp4", false, [](int index) {
        return std::optional(ChangingArea { 1, squareArea(index), true });
    }));
    // A new run has nothing kept either.
    EXPECT_FALSE(writeFrames(folder / "new run.mp4", false, [](int index) {
        return std::optional(ChangingArea { std::uint64_t(index < 5 ? 1 : 2), squareArea(index), index > 0 });
    }));
}

}

namespace videoFrameEncoderTests {

TEST(VideoFrameEncoderTests, ARealTimeRecordingCodesSeveralFramesAtOnceAndOthersOneAtATime)
{
    struct Case {
        const char* name;
        bool realTime;
        int threads;
    };
    const Case cases[] = {
        { "real time", true, static_cast<int>(std::min(VideoEncoderOptionMapping::realTimeFrameThreads, usableProcessorCount())) },
        { "not real time", false, 1 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        VideoOutputSettings settings { .width = width, .height = height, .averageBitRate = 1'000'000, .expectedFrameRate = 60, .realTime = entry.realTime };
        auto encoder = VideoFrameEncoder::open(settings, { 1, 60000 }, true);
        ASSERT_TRUE(encoder);
        EXPECT_EQ(encoder->context()->thread_count, entry.threads);
        EXPECT_EQ(encoder->context()->max_b_frames, 0);
    }
}

namespace {

std::ptrdiff_t threadCount()
{
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
}

// Holds the calling thread to at most `count` of the processors it may run on, as taskset or a
// container's processor set holds a process, and gives it back its own on leaving.
class HeldProcessors {
public:
    explicit HeldProcessors(int count)
    {
        sched_getaffinity(0, sizeof m_original, &m_original);
        cpu_set_t held;
        CPU_ZERO(&held);
        for (int processor = 0; processor < CPU_SETSIZE && m_count < count; ++processor) {
            if (CPU_ISSET(processor, &m_original)) {
                CPU_SET(processor, &held);
                ++m_count;
            }
        }
        m_held = sched_setaffinity(0, sizeof held, &held) == 0;
    }
    ~HeldProcessors() { sched_setaffinity(0, sizeof m_original, &m_original); }
    HeldProcessors(const HeldProcessors&) = delete;
    HeldProcessors& operator=(const HeldProcessors&) = delete;

    bool held() const { return m_held; }
    int count() const { return m_count; }

private:
    cpu_set_t m_original;
    int m_count = 0;
    bool m_held = false;
};

}

TEST(VideoFrameEncoderTests, ARecordingsEncoderStartsWorkersOnlyForTheProcessorsTheProcessMayUse)
{
    for (const bool realTime : { true, false }) {
        SCOPED_TRACE(realTime ? "real time" : "not real time");
        HeldProcessors processors(2);
        ASSERT_TRUE(processors.held());
        ASSERT_EQ(usableProcessorCount(), static_cast<unsigned>(processors.count()));
        const auto before = threadCount();
        VideoOutputSettings settings { .width = 1280, .height = 720, .averageBitRate = 1'000'000, .expectedFrameRate = 60, .realTime = realTime };
        auto encoder = VideoFrameEncoder::open(settings, { 1, 60000 }, true);
        ASSERT_TRUE(encoder);
        // One worker a processor and a thread for each frame coded at once; left to itself, libx265
        // starts a worker for every processor of the machine's node.
        EXPECT_LE(threadCount() - before, processors.count() + encoder->context()->thread_count);
    }
}

}
