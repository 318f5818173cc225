#pragma once

#include "app/capture/merge/RecordingMergeService.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/media/tests/MediaWriterDriver.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <variant>

namespace kestrovane::test {

inline std::string contents(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// The root mean square of mono 48 kHz samples between two times in seconds.
inline double loudness(const std::vector<float>& samples, double from, double to)
{
    const auto first = static_cast<std::size_t>(from * 48000);
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * 48000));
    double sum = 0;
    for (std::size_t index = first; index < last; ++index)
        sum += static_cast<double>(samples[index]) * samples[index];
    return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0;
}

// Recorded segments in a folder and a merge service on a test-driven main thread.
class RecordingMergeFixture : public testing::Test {
public:
    // The operation's value, or its failure's message.
    template<typename Value>
    using Outcome = std::variant<Value, std::string>;

protected:
    // A recorded segment of `frames` frames at 30 per second, with the number of sound tracks given.
    Url segment(const std::string& name, int width, int height, int audioTracks, int frames = 30)
    {
        const auto path = m_folder / name;
        writeRecordingSegment(path, width, height, audioTracks, { .frameCount = frames, .frameRate = 30 });
        m_originals[path] = contents(path);
        return Url::fileUrl(path.string());
    }
    Url output(const std::string& name = "recording.mov") const { return Url::fileUrl((m_folder / name).string()); }

    Outcome<MergeResult> merge(const std::vector<Url>& segments, const Url& outputURL)
    {
        return await<MergeResult>([&](auto completion) { m_service.mergeSegmentsWithDiagnostics(segments, outputURL, {}, std::move(completion)); });
    }
    // Runs the main thread until the operation started by `start` delivers its outcome.
    template<typename Value>
    Outcome<Value> await(const std::function<void(RecordingMergeService::Completion<Value>)>& start)
    {
        std::optional<Outcome<Value>> outcome;
        start([&](std::optional<Value> value, ExportOutcome error) { outcome = value ? Outcome<Value>(*value) : Outcome<Value>(error->message()); });
        EXPECT_TRUE(m_executor.runUntil([&] { return outcome.has_value(); }, 120));
        return outcome.value_or(Outcome<Value>("no outcome"));
    }
    // Every segment holds what it held when written, and the folder holds nothing but the segments and
    // the files named.
    void expectSegmentsUntouchedAndNoTemporary(const std::set<std::string>& outputs = { "recording.mov" })
    {
        for (const auto& [path, bytes] : m_originals)
            EXPECT_EQ(contents(path), bytes) << path;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
            EXPECT_TRUE(m_originals.contains(entry.path()) || outputs.contains(entry.path().filename().string())) << entry.path();
    }

    TemporaryDirectory m_folder;
    ManualClock m_clock;
    MainExecutor m_executor { m_clock };
    WorkerPool m_pool { 2 };
    RecordingMergeService m_service { m_executor, m_pool, &isolatedRecoveryLease() };
    std::map<std::filesystem::path, std::string> m_originals;
};

}
