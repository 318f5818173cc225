#pragma once

#include "app/capture/AudioTrackKind.h"
#include "app/model/recording/CursorVideoTiming.h"
#include "app/capture/MicrophoneCaptureMonitor.h"
#include "app/capture/OutputVideoMetadata.h"
#include "app/capture/RecordingTimingEventRing.h"
#include "app/capture/SampleBufferWriterError.h"
#include "app/capture/SampleBufferWriterMetrics.h"
#include "platform/exec/Clock.h"
#include "platform/exec/SerialQueue.h"
#include "platform/log/DiagnosticData.h"
#include "platform/media/BgraFramePool.h"
#include "platform/media/MediaWriter.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// Encodes one recording segment into one movie file: the captured frames as one HEVC track, and up
// to two AAC tracks, system audio then microphone. The recorder creates one writer per segment, sets
// it up with the capture size and the audio options, feeds it samples, ends the capture and finishes
// or cancels it; a writer is never reused. All encoding runs on the writer's own serial queue; the
// capture callbacks only check, copy and enqueue. The writer writes no log lines: failures are kept in
// its state (the first one wins) and counted in its metrics for its owner to report.
class SampleBufferWriter : public std::enable_shared_from_this<SampleBufferWriter> {
public:
    using Metrics = SampleBufferWriterMetrics;
    using MediaWriterFactory = std::function<std::unique_ptr<MediaWriter>(const std::filesystem::path&)>;

    static constexpr std::int64_t maximumEncodedSide = 3840;
    static constexpr int minimumPooledFrames = 7;
    static constexpr double diagnosticIntervalSeconds = 0.5;

    struct State {
        enum class Kind { failed, idle, writing, draining, finishing, finished };
        Kind kind = Kind::idle;
        // Why the writer failed or was cancelled; only with `failed`.
        std::shared_ptr<const Error> error;

        static State failed(std::shared_ptr<const Error> error) { return { Kind::failed, std::move(error) }; }
        bool operator==(const State&) const = default;
    };

    struct QueuedScreenFrame {
        std::shared_ptr<const BgraFrame> buffer;
        double hostTimeSeconds = 0;
        // A repeated frame made by the writer rather than a captured one.
        bool isSynthetic = false;
    };

    enum class AudioClock { hostClock, deviceSession };
    enum class AppendFalseReason { writerHealthy, writerBecameUnhealthy };

    struct AudioTrackTimeline {
        MediaTime lastPTS = MediaTime::invalid();
        MediaTime lastEnd = MediaTime::invalid();
    };

    // The diagnostics that are rate-limited, one field each.
    enum class DiagnosticKind { captureTiming, videoTimestampFallback, videoTimingReject, audioTimingReject };

    struct StateStore {
        State state;
        Metrics metrics;
        bool sessionStarted = false;
        std::vector<CursorVideoFrameTiming> cursorFrameTimings;
        double lastCaptureTimingDiagnosticLogHostTime = -std::numeric_limits<double>::max();
        double lastVideoTimestampFallbackLogHostTime = -std::numeric_limits<double>::max();
        double lastVideoTimingRejectLogHostTime = -std::numeric_limits<double>::max();
        double lastAudioTimingRejectLogHostTime = -std::numeric_limits<double>::max();
        RecordingTimingEventRing recentTimingEvents = RecordingTimingEventRing::fresh();
        AudioTrackTimeline systemAudioTimeline;
        AudioTrackTimeline microphoneAudioTimeline;
    };

    struct EncodedSize {
        std::int64_t width = 0;
        std::int64_t height = 0;

        bool operator==(const EncodedSize&) const = default;
    };

    // The writer for one segment file, in state idle. With a monitor, its current session generation
    // is copied under its lock, so microphone buffers of this writer feed only that session.
    static std::shared_ptr<SampleBufferWriter> create(std::filesystem::path outputURL, std::shared_ptr<MicrophoneCaptureMonitor> microphoneMonitor,
        const Clock& clock = Clock::system(), MediaWriterFactory = defaultMediaWriterFactory());
    static MediaWriterFactory defaultMediaWriterFactory();

    SampleBufferWriter(const SampleBufferWriter&) = delete;
    SampleBufferWriter& operator=(const SampleBufferWriter&) = delete;
    ~SampleBufferWriter();

    // Once, on the caller's thread, before any sample. Throws SampleBufferWriterError or the media
    // writer's own creation error (PosixError EEXIST when the file or a link exists); the state then
    // stays idle.
    void setup(std::int64_t width, std::int64_t height, bool capturesSystemAudio, bool capturesMicrophone, bool preservesAlpha);

    // Captures larger than 3840 on a side are scaled to 3840 on the longer side and an even shorter
    // side; smaller ones keep their size, odd sides included.
    static EncodedSize encodedSize(std::int64_t width, std::int64_t height);

    State state() const;
    Metrics metricsSnapshot() const;
    void markStopCaptureTimedOut();

    // Reports for the recorder's log and crash reports; none of them fails or changes the writer.
    DiagnosticData forensicDiagnosticData() const;
    DiagnosticData failureBreadcrumbData(const Error* error, const std::string& context) const;
    std::optional<CursorVideoSegmentTiming> completedCursorVideoSegmentTiming() const;
    // The same reports from copies of the writer's bookkeeping, computed outside its locks.
    static DiagnosticData makeForensicDiagnosticData(const Metrics&, const std::vector<RecordingTimingEventRing::Event>& recentEvents);
    // Times that are not finite drop out; the host span falls back to the first queued and the last
    // appended frame when no frame timing is left.
    static std::optional<CursorVideoSegmentTiming> makeCursorVideoSegmentTiming(const Metrics&, std::vector<CursorVideoFrameTiming>,
        std::optional<double> firstQueuedHostTime, std::optional<double> lastAppendedHostTime);
    // The codec and colour tags of a finished movie. None when it has no video track; throws
    // MediaError when the file cannot be read as a movie.
    static std::optional<OutputVideoMetadata> loadOutputVideoMetadata(const std::filesystem::path& from);

    // Whether a diagnostic of this kind is due: one per 0.5 s of host time per kind.
    bool allowsDiagnostic(DiagnosticKind);

    // Tags a frame as recorded: its colour space (the recording's when none is given) and BT.709
    // primaries, transfer function and matrix.
    static void applyRecordingColorMetadata(BgraFrame&, const std::optional<std::string>& colorSpace);
    // What the video input is told to expect: the size and the recording's tags; none for a size no
    // pooled frame can have.
    static std::optional<VideoFormatDescription> makeSourceFormatHint(std::int64_t width, std::int64_t height, const std::string& colorSpace);

    // The configuration set-up chose; unchanged once set-up has returned.
    const std::filesystem::path& outputURL() const { return m_outputURL; }
    const std::optional<Uuid>& microphoneMonitorGeneration() const { return m_microphoneMonitorGeneration; }
    const std::string& renderColorSpace() const { return m_renderColorSpace; }
    std::int64_t encodeWidth() const { return m_encodeWidth; }
    std::int64_t encodeHeight() const { return m_encodeHeight; }
    bool needsDownscale() const { return m_needsDownscale; }
    bool usesAlphaVideoCodec() const { return m_usesAlphaVideoCodec; }
    bool capturesSystemAudio() const { return m_capturesSystemAudio; }
    bool capturesMicrophone() const { return m_capturesMicrophone; }
    const std::shared_ptr<BgraFramePool>& pixelBufferPool() const { return m_pixelBufferPool; }
    const VideoWriterInput* videoInput() const { return m_videoInput; }
    const AudioWriterInput* audioInput() const { return m_audioInput; }
    const AudioWriterInput* microphoneInput() const { return m_microphoneInput; }
    bool hasWriter() const { return m_writer != nullptr; }
    const SerialQueue& writerQueue() const { return m_writerQueue; }

private:
    SampleBufferWriter(std::filesystem::path outputURL, std::shared_ptr<MicrophoneCaptureMonitor>, const Clock&, MediaWriterFactory);

    struct VideoInputChoice {
        VideoWriterInput* input = nullptr;
        VideoCodecType codec = VideoCodecType::hevc;
    };
    VideoInputChoice addVideoInput(MediaWriter&, VideoCodecType, std::int64_t bitrate, const std::optional<VideoFormatDescription>& hint) const;
    void startAccepting();

    const std::filesystem::path m_outputURL;
    const std::shared_ptr<MicrophoneCaptureMonitor> m_microphoneMonitor;
    std::optional<Uuid> m_microphoneMonitorGeneration;
    const Clock& m_hostClock;
    const MediaWriterFactory m_mediaWriterFactory;

    mutable std::mutex m_stateLock;
    StateStore m_stateStore;
    SerialQueue m_writerQueue { "com.kestrovane.sample-buffer-writer" };

    // Written by set-up only.
    std::unique_ptr<MediaWriter> m_writer;
    VideoWriterInput* m_videoInput = nullptr;
    AudioWriterInput* m_audioInput = nullptr;
    AudioWriterInput* m_microphoneInput = nullptr;

    mutable std::mutex m_sampleQueueLock;
    std::deque<QueuedScreenFrame> m_sampleQueue;
    // The bound of the frame queue, counting queued, held-back and in-flight frames.
    const std::int64_t m_maxQueueDepth = 5;
    std::optional<double> m_firstQueuedHostTimeSeconds;
    std::optional<double> m_lastEnqueuedHostTimeSeconds;
    std::optional<QueuedScreenFrame> m_deferredFrame;
    std::int64_t m_inFlightDequeuedCount = 0;
    bool m_acceptingSamples = false;
    std::optional<double> m_systemSleepCaptureEndHostTimeSeconds;

    // Writer queue only, once set-up has returned.
    std::optional<QueuedScreenFrame> m_lastAppendedFrame;

    bool m_capturesSystemAudio = false;
    bool m_capturesMicrophone = false;

    // Device audio waits here until the device's video has started the timeline.
    std::mutex m_deviceAudioBufferLock;
    bool m_deviceAudioTimelineStarted = false;
    std::vector<AudioSampleBuffer> m_pendingDeviceAudioSampleBuffers;

    const std::string m_renderColorSpace;
    std::int64_t m_encodeWidth = 0;
    std::int64_t m_encodeHeight = 0;
    bool m_needsDownscale = false;
    std::shared_ptr<BgraFramePool> m_pixelBufferPool;
    bool m_usesAlphaVideoCodec = false;
};

}
