#include "app/capture/RecordingMergeService.h"

#include "app/capture/RecordingError.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "platform/media/tests/FfprobeReport.h"
#include "platform/media/tests/MediaWriterDriver.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace kestrovane;

namespace {

std::string contents(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

double loudness(const std::vector<float>& samples, double from, double to)
{
    const auto first = static_cast<std::size_t>(from * 48000);
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * 48000));
    double sum = 0;
    for (std::size_t index = first; index < last; ++index)
        sum += static_cast<double>(samples[index]) * samples[index];
    return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0;
}

const test::GeneratedMedia oneSecond { .frameCount = 30, .frameRate = 30 };

// The recovery defaults and lease are the process's own, so their folders are set aside once for the
// whole test program, and the lease is taken there as the application takes it at launch.
SharedRecoveryProcessLease& isolatedRecoveryLease()
{
    static test::TemporaryDirectory storage(test::privateFixtureBase());
    static Paths::ScopedOverrides overrides({ .home = storage / "home", .dataHome = storage / "data", .configHome = storage / "config",
        .temporaryDirectory = storage.path() });
    static const bool started = [] {
        RecordingStorageNamespace::ensureApplicationSupportBase();
        SharedRecoveryProcessLease::shared().start([] {}).wait();
        return true;
    }();
    return SharedRecoveryProcessLease::shared();
}

// Segments in a folder and a merge service on a test-driven main thread.
class RecordingMerge : public testing::Test {
protected:

    Url segment(const std::string& name, int width, int height, int audioTracks)
    {
        const auto path = m_folder / name;
        test::writeRecordingSegment(path, width, height, audioTracks, oneSecond);
        m_originals[path] = contents(path);
        return Url::fileUrl(path.string());
    }
    Url output() const { return Url::fileUrl((m_folder / "recording.mov").string()); }

    // The merge's outcome: the result, or the failure's message.
    std::variant<MergeResult, std::string> merge(const std::vector<Url>& segments)
    {
        std::optional<std::variant<MergeResult, std::string>> outcome;
        m_service.mergeSegmentsWithDiagnostics(segments, output(), {}, [&](std::optional<MergeResult> result, ExportOutcome error) {
            outcome = result ? std::variant<MergeResult, std::string>(*result) : error->message();
        });
        EXPECT_TRUE(m_executor.runUntil([&] { return outcome.has_value(); }, 120));
        return outcome.value_or("no outcome");
    }
    // Every segment holds what it held when written, and nothing but the segments and the merged movie
    // is left in the folder.
    void expectSegmentsUntouchedAndNoTemporary()
    {
        for (const auto& [path, bytes] : m_originals)
            EXPECT_EQ(contents(path), bytes) << path;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
            EXPECT_TRUE(m_originals.contains(entry.path()) || entry.path().filename() == "recording.mov") << entry.path();
    }

    test::TemporaryDirectory m_folder;
    ManualClock m_clock;
    MainExecutor m_executor { m_clock };
    WorkerPool m_pool { 2 };
    RecordingMergeService m_service { m_executor, m_pool, &isolatedRecoveryLease() };
    std::map<std::filesystem::path, std::string> m_originals;
};

}

TEST_F(RecordingMerge, LaysTheSegmentsEndToEndAndReplacesTheOutput)
{
    const auto first = segment("first.mov", 96, 64, 1), second = segment("second.mov", 96, 64, 1);
    std::ofstream(m_folder / "recording.mov") << "an older movie";
    const auto outcome = merge({ first, second });
    ASSERT_TRUE(std::holds_alternative<MergeResult>(outcome)) << std::get<std::string>(outcome);
    EXPECT_EQ(std::get<MergeResult>(outcome), (MergeResult { output(), false }));

    auto expected = test::videoPacketHashes(m_folder / "first.mov");
    const auto later = test::videoPacketHashes(m_folder / "second.mov");
    expected.insert(expected.end(), later.begin(), later.end());
    EXPECT_EQ(test::videoPacketHashes(m_folder / "recording.mov"), expected);
    const auto report = test::ffprobeReport(m_folder / "recording.mov");
    EXPECT_NEAR(std::stod(report["format"]["duration"].get<std::string>()), 2.0, 0.05);
    expectSegmentsUntouchedAndNoTemporary();
}

TEST_F(RecordingMerge, KeepsEverySoundTrackWhenTheCountsDiffer)
{
    struct Case {
        int first, second;
        std::string logLine;
    };
    const std::vector<Case> cases {
        { 2, 1, "mergeSegments: audio track count mismatch; preserving available tracks (composition=2 current=1)" },
        { 1, 2, "mergeSegments: audio track count mismatch; preserving available tracks (composition=1 current=2)" },
        { 0, 1, "" },
        { 1, 0, "mergeSegments: audio track count mismatch; preserving available tracks (composition=1 current=0)" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.first) + " then " + std::to_string(testCase.second));
        std::vector<std::string> errors;
        ScopedLogCapture capture([&](const LogRecord& record) {
            if (record.level == LogLevel::error)
                errors.push_back(record.message);
        });
        const auto name = std::to_string(testCase.first) + "-" + std::to_string(testCase.second);
        const auto outcome = merge({ segment(name + "-a.mov", 96, 64, testCase.first), segment(name + "-b.mov", 96, 64, testCase.second) });
        ASSERT_TRUE(std::holds_alternative<MergeResult>(outcome)) << std::get<std::string>(outcome);
        EXPECT_EQ(std::get<MergeResult>(outcome).audioTrackMismatchDetected, !testCase.logLine.empty());
        EXPECT_EQ(errors, testCase.logLine.empty() ? std::vector<std::string> {} : std::vector { testCase.logLine });

        const auto tracks = std::max(testCase.first, testCase.second);
        ASSERT_EQ(test::ffprobeReport(m_folder / "recording.mov")["streams"].size(), 1u + tracks);
        for (int track = 0; track < tracks; ++track) {
            SCOPED_TRACE(track);
            const auto sound = test::decodedMonoAudio(m_folder / "recording.mov", track);
            // A segment without this track leaves silence in its span.
            EXPECT_EQ(loudness(sound, 0.1, 0.9) > 0.01, track < testCase.first);
            EXPECT_EQ(loudness(sound, 1.1, 1.9) > 0.01, track < testCase.second);
        }
        expectSegmentsUntouchedAndNoTemporary();
        std::filesystem::remove(m_folder / "recording.mov");
    }
}

TEST_F(RecordingMerge, FailsWithoutTouchingTheSegmentsOrLeavingATemporary)
{
    const auto usable = segment("usable.mov", 96, 64, 1);
    const auto empty = Url::fileUrl((m_folder / "empty.mov").string());
    std::ofstream(m_folder / "empty.mov");
    m_originals[m_folder / "empty.mov"] = "";
    const auto larger = segment("larger.mov", 128, 72, 1);

    EXPECT_EQ(merge({ usable, empty }), (std::variant<MergeResult, std::string>("Recording file is empty")));
    const auto mixed = merge({ usable, larger });
    ASSERT_TRUE(std::holds_alternative<std::string>(mixed));
    EXPECT_TRUE(std::get<std::string>(mixed).starts_with("Couldn’t finish combining the recording: ")) << std::get<std::string>(mixed);
    const auto none = merge({});
    ASSERT_TRUE(std::holds_alternative<std::string>(none));
    EXPECT_TRUE(std::get<std::string>(none).starts_with("Couldn’t finish combining the recording: ")) << std::get<std::string>(none);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "recording.mov"));
    expectSegmentsUntouchedAndNoTemporary();
}

TEST(RecordingMergeTimeout, GrowsWithTheLengthBetweenItsBounds)
{
    struct Case {
        MediaTime duration;
        double timeout;
    };
    for (const auto& [duration, timeout] : std::vector<Case> { { MediaTime::make(10, 1), 120 }, { MediaTime::make(100, 1), 230 },
             { MediaTime::make(400, 1), 600 }, { MediaTime::make(60000, 600), 230 }, { MediaTime::indefiniteTime(), 120 },
             { MediaTime::invalid(), 120 }, { MediaTime::zero(), 120 } })
        EXPECT_DOUBLE_EQ(RecordingMergeService::exportTimeoutSeconds(duration), timeout) << duration.seconds();
}

TEST(RecordingMergeAlignment, CutsDetachedSoundToThePicturesSpan)
{
    const auto range = [](double start, double duration) {
        return MediaTimeRange { MediaTime::makeWithSeconds(start, 600), MediaTime::makeWithSeconds(duration, 600) };
    };
    const MediaTime at = MediaTime::make(5, 1);
    struct Case {
        const char* name;
        MediaTimeRange audio;
        std::optional<std::pair<double, double>> piece;
        double atSeconds;
    };
    const std::vector<Case> cases {
        { "a long detached track gives its last stretch", range(0, 80), std::pair { 70.0, 10.0 }, 5 },
        { "a track on the picture's clock is cut to the picture", range(0, 69), std::pair { 0.0, 10.0 }, 5 },
        { "a track ending inside the picture", range(2, 3), std::pair { 2.0, 3.0 }, 7 },
        { "a track starting 1.5 s after the picture ends", range(11.5, 2), std::pair { 11.5, 2.0 }, 5 },
        { "a track starting 0.5 s after the picture ends", range(10.5, 2), std::nullopt, 0 },
        { "an invalid track", MediaTimeRange::invalid(), std::nullopt, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto piece = RecordingMergeService::alignedAudioPiece(testCase.audio, range(0, 10), at);
        ASSERT_EQ(piece.has_value(), testCase.piece.has_value());
        if (!piece)
            continue;
        EXPECT_DOUBLE_EQ(piece->sourceRange.start.seconds(), testCase.piece->first);
        EXPECT_DOUBLE_EQ(piece->sourceRange.duration.seconds(), testCase.piece->second);
        EXPECT_DOUBLE_EQ(piece->at.seconds(), testCase.atSeconds);
    }
}
