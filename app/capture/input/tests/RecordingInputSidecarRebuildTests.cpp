#include "app/capture/input/RecordingInputSidecarRebuild.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrovane::recordingInputSidecarRebuildTests {
namespace {

namespace Sidecar = RecordingInputSidecar;

const Sidecar::Header header { 60, 1920, 1080, 1440, 900, std::nullopt, false, false, 2, 10 };
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// One segment from host time 1000 to 1010 of a 10 s movie: D = 70, the window is [940, 1070].
Sidecar::Contents baseContents()
{
    Sidecar::Contents contents;
    contents.header = header;
    contents.segments.push_back({ 1000, 1010, 10, { { 1000, 0 }, { 1010, 10 } } });
    contents.cursorSamples.push_back({ 1005, 0.5, 0.5 });
    contents.keystrokes.push_back({ 1005, 4, 0, "A" });
    return contents;
}

std::string repeated(const std::string& unit, int count)
{
    std::string text;
    for (int index = 0; index < count; ++index)
        text += unit;
    return text;
}

// What validation keeps of each list, or none when it refuses the contents.
struct Kept {
    std::size_t segments = 1;
    std::size_t samples = 1;
    std::size_t keystrokes = 1;
    bool operator==(const Kept&) const = default;
};

TEST(RecordingInputSidecarRebuild, ValidationHoldsEveryLimitOnBothSidesOfItsBoundary)
{
    using Change = std::function<void(Sidecar::Contents&, double& duration)>;
    auto headerChange = [](std::function<void(Sidecar::Header&)> change) {
        return Change([change](Sidecar::Contents& contents, double&) { change(*contents.header); });
    };
    auto sample = [](double h, double x, double y) {
        return Change([=](Sidecar::Contents& contents, double&) { contents.cursorSamples = { { h, x, y } }; });
    };
    auto label = [](std::string text) {
        return Change([text](Sidecar::Contents& contents, double&) { contents.keystrokes[0].keyLabel = text; });
    };
    auto duration = [](double value) { return Change([value](Sidecar::Contents&, double& duration) { duration = value; }); };
    auto segment = [](CursorVideoSegmentTiming timing) {
        return Change([timing](Sidecar::Contents& contents, double&) { contents.segments = { timing }; });
    };
    const std::optional<Kept> refused;
    const Kept all;
    const Kept noSample { 1, 0, 1 };
    const Kept noKeystroke { 1, 1, 0 };
    const Kept noSegment { 0, 1, 1 };
    struct Case {
        const char* name;
        Change change;
        std::optional<Kept> expected;
    };
    const Case cases[] = {
        { "unchanged", [](auto&, auto&) {}, all },
        { "no header", [](Sidecar::Contents& contents, double&) { contents.header.reset(); }, refused },
        { "sampleRate 0", headerChange([](auto& h) { h.sampleRate = 0; }), refused },
        { "sampleRate 1", headerChange([](auto& h) { h.sampleRate = 1; }), all },
        { "sampleRate 240", headerChange([](auto& h) { h.sampleRate = 240; }), all },
        { "sampleRate 241", headerChange([](auto& h) { h.sampleRate = 241; }), refused },
        { "recordingWidth 0.99", headerChange([](auto& h) { h.recordingWidth = 0.99; }), refused },
        { "recordingHeight 32768", headerChange([](auto& h) { h.recordingHeight = 32768; }), all },
        { "motionReferenceWidth 32768.5", headerChange([](auto& h) { h.motionReferenceWidth = 32768.5; }), refused },
        { "motionReferenceHeight NaN", headerChange([](auto& h) { h.motionReferenceHeight = nan; }), refused },
        { "referenceDisplayHeight 1", headerChange([](auto& h) { h.referenceDisplayHeight = 1; }), all },
        { "referenceDisplayHeight 0.5", headerChange([](auto& h) { h.referenceDisplayHeight = 0.5; }), refused },
        { "referenceDisplayHeight inf", headerChange([](auto& h) { h.referenceDisplayHeight = INFINITY; }), refused },
        { "pixelScale 0.49", headerChange([](auto& h) { h.pixelScale = 0.49; }), refused },
        { "pixelScale 0.5", headerChange([](auto& h) { h.pixelScale = 0.5; }), all },
        { "pixelScale 8", headerChange([](auto& h) { h.pixelScale = 8; }), all },
        { "pixelScale 8.5", headerChange([](auto& h) { h.pixelScale = 8.5; }), refused },
        { "windowCornerRadius -0.1", headerChange([](auto& h) { h.windowCornerRadius = -0.1; }), refused },
        { "windowCornerRadius 0", headerChange([](auto& h) { h.windowCornerRadius = 0; }), all },
        { "windowCornerRadius 512", headerChange([](auto& h) { h.windowCornerRadius = 512; }), all },
        { "windowCornerRadius 512.1", headerChange([](auto& h) { h.windowCornerRadius = 512.1; }), refused },
        { "duration 0", duration(0), refused },
        { "duration -1", duration(-1), refused },
        { "duration NaN", duration(nan), refused },
        { "duration infinite", duration(INFINITY), refused },
        { "duration whose sample cap overflows 64 bits", duration(1e17), refused },
        { "duration 0.001", duration(0.001), all },
        { "x 5", sample(1005, 5, 0.5), all },
        { "x 5.0001", sample(1005, 5.0001, 0.5), noSample },
        { "y -4", sample(1005, 0.5, -4), all },
        { "y -4.0001", sample(1005, 0.5, -4.0001), noSample },
        { "x NaN", sample(1005, nan, 0.5), noSample },
        { "host time at the window's start", sample(940, 0.5, 0.5), all },
        { "host time before the window", sample(939.99, 0.5, 0.5), noSample },
        { "host time at the window's end", sample(1070, 0.5, 0.5), all },
        { "host time after the window", sample(1070.01, 0.5, 0.5), noSample },
        { "empty label", label(""), noKeystroke },
        { "label of 64 characters", label(repeated("x", 64)), all },
        { "label of 65 characters", label(repeated("x", 65)), noKeystroke },
        { "label of 64 combined graphemes", label(repeated("e\xCC\x81", 64)), all },
        { "label of 65 combined graphemes", label(repeated("e\xCC\x81", 65)), noKeystroke },
        { "segment ending before it starts", segment({ 1000, 999, 1, {} }), noSegment },
        { "segment span D", segment({ 1000, 1070, 10, {} }), all },
        { "segment span over D", segment({ 1000, 1070.01, 10, {} }), noSegment },
        { "segment duration over D", segment({ 1000, 1010, 70.01, {} }), noSegment },
        { "segment host time 1e10", segment({ 1000, 1e10, 10, {} }), noSegment },
        { "segment frame timeline over D", segment({ 1000, 1010, 10, { { 1000, 70.01 } } }), noSegment },
        { "segment frame host time negative", segment({ 1000, 1010, 10, { { -1, 0 } } }), noSegment },
        { "segment frames at the cap", segment({ 1000, 1010, 10, std::vector<CursorVideoFrameTiming>(71 * 240, { 1000, 0 }) }), all },
        { "segment frames over the cap", segment({ 1000, 1010, 10, std::vector<CursorVideoFrameTiming>(71 * 240 + 1, { 1000, 0 }) }),
            noSegment },
    };
    for (const auto& testCase : cases) {
        auto contents = baseContents();
        double videoDuration = 10;
        testCase.change(contents, videoDuration);
        const auto result = Sidecar::validated(contents, videoDuration);
        std::optional<Kept> kept;
        if (result)
            kept = Kept { result->segments.size(), result->cursorSamples.size(), result->keystrokes.size() };
        EXPECT_EQ(kept, testCase.expected) << testCase.name;
    }
}

TEST(RecordingInputSidecarRebuild, WithoutSegmentsTheFirstValidSampleAnchorsTheWindowAndTheCapKeepsTheFirstN)
{
    Sidecar::Contents contents;
    contents.header = header;
    contents.cursorSamples = { { -5, 0, 0 }, { 2000, 0.1, 0 }, { 1939, 0, 0 }, { 1940, 0, 0 }, { 2070, 0, 0 }, { 2070.5, 0, 0 } };
    contents.keystrokes = { { 5000, 1, 0, "far" } };
    auto result = Sidecar::validated(contents, 10);
    ASSERT_TRUE(result);
    std::vector<double> times;
    for (const auto& sample : result->cursorSamples)
        times.push_back(sample.hostTimeSeconds);
    EXPECT_EQ(times, (std::vector<double> { 2000, 1940, 2070 }));
    EXPECT_TRUE(result->keystrokes.empty());

    // N = (1 + 60) × 480.
    Sidecar::Contents many;
    many.header = header;
    for (int index = 0; index < 61 * 480 + 5; ++index)
        many.cursorSamples.push_back({ 100 + index * 0.001, 0, 0 });
    many.keystrokes.assign(61 * 480 + 5, { 100, 1, 0, "k" });
    auto capped = Sidecar::validated(many, 1);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->cursorSamples.size(), 61u * 480);
    EXPECT_EQ(capped->cursorSamples.back().hostTimeSeconds, many.cursorSamples[61 * 480 - 1].hostTimeSeconds);
    EXPECT_EQ(capped->keystrokes.size(), 61u * 480);
}

TEST(RecordingInputSidecarRebuild, AHeaderAloneGivesACursorRecordingWithoutSamplesAndNoKeystrokeRecording)
{
    Sidecar::Contents contents;
    contents.header = header;
    auto validated = Sidecar::validated(contents, 5);
    ASSERT_TRUE(validated);
    auto rebuilt = Sidecar::rebuild(*validated);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->header, header);
    EXPECT_TRUE(rebuilt->cursorRecording.samples().empty());
    EXPECT_EQ(rebuilt->cursorRecording.sampleRate(), 60);
    EXPECT_EQ(rebuilt->cursorRecording.recordingSize(), (Size { 1920, 1080 }));
    EXPECT_EQ(rebuilt->cursorRecording.motionReferenceSize(), (Size { 1440, 900 }));
    EXPECT_FALSE(rebuilt->keystrokeRecording);
}

TEST(RecordingInputSidecarRebuild, KeystrokesThatAllFallBetweenSegmentsGiveARecordingWithoutEvents)
{
    Sidecar::Contents contents;
    contents.header = header;
    contents.segments = { { 1000, 1002, 2, {} }, { 1010, 1012, 2, {} } };
    contents.keystrokes = { { 1005, 1, 0, "a" }, { 1006, 2, 0, "b" } };
    auto rebuilt = Sidecar::rebuild(*Sidecar::validated(contents, 4));
    ASSERT_TRUE(rebuilt && rebuilt->keystrokeRecording);
    EXPECT_TRUE(rebuilt->keystrokeRecording->events.empty());
}

TEST(RecordingInputSidecarRebuild, SamplesAndKeystrokesOfJoinedSegmentsLandOnOneTimeline)
{
    Sidecar::Contents contents;
    contents.header = header;
    contents.segments = { { 1000, 1002, 2, {} }, { 1010, 1012, 2, {} } };
    contents.cursorSamples = { { 1011, 0.2, 0.2 }, { 1001, 0.1, 0.1 } };
    contents.keystrokes = { { 1011, 2, 0, "b" }, { 1001, 1, 0, "a" } };
    auto rebuilt = Sidecar::rebuild(*Sidecar::validated(contents, 4));
    ASSERT_TRUE(rebuilt);
    ASSERT_TRUE(rebuilt->keystrokeRecording);
    EXPECT_EQ(rebuilt->keystrokeRecording->events,
        (std::vector<KeystrokeEvent> { { 1, 1, 0, "a" }, { 3, 2, 0, "b" } }));
    const auto& samples = rebuilt->cursorRecording.recordedSamples();
    ASSERT_FALSE(samples.empty());
    EXPECT_DOUBLE_EQ(samples.front().timestamp, 1);
    EXPECT_DOUBLE_EQ(samples.back().timestamp, 3);
    EXPECT_EQ(rebuilt->cursorRecording.smoothedSamples().size(), rebuilt->cursorRecording.samples().size());
}

struct FileFixture {
    test::TemporaryDirectory folder;
    std::filesystem::path movie = folder / "Recording_1.mov";
    std::filesystem::path sidecar = folder / "Recording_1.input.jsonl";
};

std::string validFile()
{
    return *Sidecar::encode(Sidecar::headerLine(header)) + Sidecar::encode({ HostTimeCursorSample { 1000, 0.5, 0.5 },
                                                                  Sidecar::Keystroke { 1000.5, 4, 0, "A" },
                                                                  CursorVideoSegmentTiming { 1000, 1010, 10, {} } });
}

TEST(RecordingInputSidecarRebuild, HostileFilesGiveNoRebuild)
{
    struct Case {
        const char* name;
        std::function<void(FileFixture&)> place;
        bool rebuilds;
    };
    const Case cases[] = {
        { "valid file", [](auto& f) { test::writeFile(f.sidecar, validFile()); }, true },
        { "missing", [](auto&) {}, false },
        { "symbolic link to a valid file", [](auto& f) {
             test::writeFile(f.folder / "elsewhere", validFile());
             std::filesystem::create_symlink(f.folder / "elsewhere", f.sidecar);
         },
            false },
        { "folder", [](auto& f) { std::filesystem::create_directory(f.sidecar); }, false },
        { "empty", [](auto& f) { test::writeFile(f.sidecar, ""); }, false },
        { "newer version", [](auto& f) { test::writeFile(f.sidecar, validFile() + R"({"t":"header","v":2})" "\n"); }, false },
        { "wrong types", [](auto& f) { test::writeFile(f.sidecar, R"({"t":"header","v":1,"header":{"sampleRate":"60"}})" "\n"); }, false },
        { "deep nesting", [](auto& f) {
             test::writeFile(f.sidecar, std::string(100000, '[') + std::string(100000, ']') + "\n" + R"({"t":"header","header":)"
                     + std::string(50000, '{') + "\n");
         },
            false },
        { "over 256 MiB", [](auto& f) {
             test::writeFile(f.sidecar, validFile());
             std::filesystem::resize_file(f.sidecar, Sidecar::maximumFileBytes + 1);
         },
            false },
    };
    for (const auto& testCase : cases) {
        FileFixture fixture;
        testCase.place(fixture);
        EXPECT_EQ(Sidecar::rebuildSynchronously(fixture.movie, 10).has_value(), testCase.rebuilds) << testCase.name;
    }
    // A huge duration is refused whatever the file holds.
    FileFixture fixture;
    test::writeFile(fixture.sidecar, validFile());
    EXPECT_FALSE(Sidecar::rebuildSynchronously(fixture.movie, 1e300));
}

TEST(RecordingInputSidecarRebuild, TheBoundedReadTakesAFileOfExactlyTheLimit)
{
    FileFixture fixture;
    test::writeFile(fixture.sidecar, "x");
    std::filesystem::resize_file(fixture.sidecar, Sidecar::maximumFileBytes);
    auto bytes = Sidecar::readBoundedRegularFile(fixture.sidecar);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), static_cast<std::size_t>(Sidecar::maximumFileBytes));
    std::filesystem::resize_file(fixture.sidecar, Sidecar::maximumFileBytes + 1);
    EXPECT_FALSE(Sidecar::readBoundedRegularFile(fixture.sidecar));
}

TEST(RecordingInputSidecarRebuild, RebuildNextToAMovieRunsOnAWorkerAndAnswersOnTheMainExecutor)
{
    FileFixture fixture;
    test::writeFile(fixture.sidecar, validFile());
    ManualClock clock;
    MainExecutor executor(clock);
    WorkerPool pool(1);
    std::optional<std::optional<Sidecar::Rebuilt>> outcome;
    Sidecar::rebuild(fixture.movie, 10, pool, executor, [&](std::optional<Sidecar::Rebuilt> rebuilt) {
        EXPECT_TRUE(executor.isCurrent());
        outcome = std::move(rebuilt);
    });
    executor.bindToCurrentThread();
    ASSERT_TRUE(executor.runUntil([&] { return outcome.has_value(); }, 30));
    ASSERT_TRUE(*outcome);
    EXPECT_EQ((*outcome)->cursorRecording.recordedSamples().size(), 1u);
    ASSERT_TRUE((*outcome)->keystrokeRecording);
    EXPECT_EQ((*outcome)->keystrokeRecording->events.size(), 1u);
}

TEST(RecordingInputSidecarRebuild, ConcatenateJoinsAllOrNothing)
{
    FileFixture fixture;
    const auto first = fixture.folder / "a.input.jsonl";
    const auto second = fixture.folder / "b.input.jsonl";
    const auto noSegment = fixture.folder / "c.input.jsonl";
    const auto destination = fixture.folder / "joined.input.jsonl";
    auto withoutFinalLineFeed = validFile();
    withoutFinalLineFeed.pop_back();
    test::writeFile(first, withoutFinalLineFeed);
    test::writeFile(second, validFile());
    test::writeFile(noSegment, *Sidecar::encode(Sidecar::headerLine(header)));

    test::writeFile(destination, "before\n");
    EXPECT_NO_THROW(Sidecar::concatenate({ first, noSegment }, destination));
    EXPECT_EQ(test::readFile(destination), "before\n") << "a source without a seg line writes nothing";
    EXPECT_NO_THROW(Sidecar::concatenate({ first, fixture.folder / "missing.input.jsonl" }, destination));
    EXPECT_NO_THROW(Sidecar::concatenate({}, destination));
    EXPECT_EQ(test::readFile(destination), "before\n");

    Sidecar::concatenate({ first, second }, destination);
    EXPECT_EQ(test::readFile(destination), validFile() + validFile()) << "the source without a final line feed gets one";

    // Only the write raises.
    EXPECT_ANY_THROW(Sidecar::concatenate({ first }, fixture.folder / "absent-folder" / "joined.input.jsonl"));
}

}
}
