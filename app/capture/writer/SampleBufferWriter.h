#pragma once

#include "app/capture/audio/MicrophoneCaptureMonitor.h"
#include "app/capture/encoding/AudioTrackKind.h"
#include "app/capture/encoding/OutputVideoMetadata.h"
#include "app/capture/encoding/RecordingTimingEventRing.h"
#include "app/capture/encoding/RecordingVideoTiming.h"
#include "app/capture/writer/DeviceSampleBufferSink.h"
#include "app/capture/writer/SampleBufferWriterError.h"
#include "app/capture/writer/SampleBufferWriterFinishResult.h"
#include "app/capture/writer/SampleBufferWriterMetrics.h"
#include "app/model/recording/CursorVideoTiming.h"
#include "platform/capture/CaptureSample.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/SerialQueue.h"
#include "platform/log/DiagnosticData.h"
#include "platform/media/core/BgraFramePool.h"
#include "platform/media/scalers/BgraFrameScaler.h"
#include "platform/media/writers/MediaWriter.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace kestrovane {

// Encodes one recording segment into one movie file: the captured frames as one HEVC track, and up
// to two AAC tracks, system audio then microphone. The recorder creates one writer per segment, sets
// it up with the capture size and the audio options, feeds it samples, ends the capture and finishes
// or cancels it; a writer is never reused. All encoding runs on the writer's own serial queue; the
// capture callbacks only check, copy and enqueue. The writer writes no log lines: failures are kept in
// its state (the first one wins) and counted in its metrics for its owner to report.
class SampleBufferWriter final : public DeviceSampleBufferSink, public std::enable_shared_from_this<SampleBufferWriter> {
public:
    using Metrics = SampleBufferWriterMetrics;
    using MediaWriterFactory = std::function<std::unique_ptr<MediaWriter>(const std::filesystem::path&)>;

    static constexpr std::int64_t maximumEncodedSide = 3840;
    static constexpr int minimumPooledFrames = 7;
    static constexpr double diagnosticIntervalSeconds = 0.5;
    // A screen frame stamped further ahead of the callback than this is not believed.
    static constexpr double maximumFrameLeadSeconds = 0.5;
    static constexpr std::int32_t outputTimeScale = 600;
    // Device audio held until the first device frame fixes the timeline.
    static constexpr std::size_t deviceAudioHoldLimit = 240;
    static constexpr std::int32_t defaultAudioTimeScale = 48000;
    // Finishing: how long queued frames may take to drain, and how often the drain is retried.
    static constexpr double drainWindowSeconds = 30;
    static constexpr double drainPollIntervalSeconds = 0.05;

    struct State {
        enum class Kind { failed, idle, writing, draining, finishing, finished };
        Kind kind = Kind::idle;
        // Why the writer failed or was cancelled; only with `failed`.
        std::shared_ptr<const Error> error;

        static State failed(std::shared_ptr<const Error> error) { return { Kind::failed, std::move(error) }; }
        bool operator==(const State&) const = default;
        // A failure with ENOSPC anywhere beneath it: the movie met a full disk.
        bool failedForFullDisk() const;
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

    // How a finish ended: a finished file, or the error that lost it.
    using FinishOutcome = std::variant<SampleBufferWriterFinishResult, std::shared_ptr<const Error>>;
    using FinishCompletion = std::function<void(FinishOutcome)>;

    // The writer for one segment file, in state idle. With a monitor, its current session generation
    // is copied under its lock, so microphone buffers of this writer feed only that session. The
    // executor runs the finishing steps and its timers; its clock should be `clock`.
    static std::shared_ptr<SampleBufferWriter> create(std::filesystem::path outputURL, std::shared_ptr<MicrophoneCaptureMonitor> microphoneMonitor,
        const Clock& clock = Clock::system(), MediaWriterFactory = defaultMediaWriterFactory(), MainExecutor& executor = MainExecutor::shared());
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

    // The capture stream's output: screen frames are timed, checked, scaled to the encoded size and
    // queued; audio goes to its track. On the stream's own thread; never waits for the encoder.
    void stream(const CaptureSample& sampleBuffer);

    // Hands an audio buffer to the writer queue for its track; dropped when the track is not recorded
    // or a system sleep ended the capture.
    void enqueueAudioSampleBuffer(const AudioSampleBuffer&, AudioTrackKind track, AudioClock clock);

    // A buffer's time on the segment's timeline, which starts at the first queued frame's host time;
    // none for a time before that origin or without one.
    static std::optional<MediaTime> audioTimelinePTS(const MediaTime& originalPTS, std::optional<double> firstVideoHostTimeSeconds);
    // The same on the device session's clock, in the buffer's own time scale (48 000 when it has none).
    static std::optional<MediaTime> deviceAudioTimelinePTS(const MediaTime& originalPTS, std::optional<double> basisSeconds);
    // The buffer moved to start at the new time, sharing its audio; the buffer itself when the time is
    // already right; none when its timing cannot be read.
    static std::optional<AudioSampleBuffer> copySampleBuffer(const AudioSampleBuffer&, const MediaTime& replacingPresentationTimeStampWith);

    // Queues a frame; the caller holds the queue lock (the writer's own steps only). Answers whether the
    // queue was full, so that a held frame was dropped to make room.
    bool enqueueFrame(std::shared_ptr<const BgraFrame> buffer, double hostTimeSeconds, bool isSynthetic);
    // Appends queued frames while the video input has room; on the writer queue.
    void drainAvailableSamples();
    // A host time on the segment's timeline at time scale 600, never below 0; invalid when not finite.
    MediaTime outputPTS(double forHostTimeSeconds) const;
    // Frames are waiting and the media writer can still take them; on the writer queue.
    bool hasPendingDrainWork() const;
    // A frame could not be rendered: the writer fails, keeping the first failed frame's capture time.
    void latchPixelBufferFailure(std::shared_ptr<const Error>, const MediaTime& presentationTime);
    // The computer is about to sleep: capture ends at this host time (the first mark wins).
    void markSystemSleepCaptureEnd(double hostTimeSeconds);
    std::vector<CursorVideoFrameTiming> cursorFrameTimings() const;
    // What the capture backend said about a screen sample: when it was displayed, in host seconds, and
    // its raw frame status.
    static std::optional<double> displayHostTimeSeconds(const CaptureSample&);
    static std::optional<std::int64_t> frameStatus(const CaptureSample&);

    // Capture has stopped delivering: no more frames are taken and the writer drains.
    void notifyCaptureEnded();
    // Drains what is queued, holds the last picture until the capture end, and finishes the file. Calls
    // `completion` once, on the executor. Never from the writer queue.
    void finishWriting(double timeoutSeconds, std::optional<double> captureEndHostTimeSeconds, std::stop_token cancellation, FinishCompletion completion);
    // Abandons the segment at once: the queue is emptied and the writer fails as cancelled. Never from
    // the writer queue.
    void cancelWriting();

    // Device capture: frames are letterboxed to the encoded size; audio waits for the first frame.
    void ingestDeviceVideoSampleBuffer(const CaptureSample&) override;
    void ingestDeviceAudioSampleBuffer(const AudioSampleBuffer&) override;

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
    SerialQueue& writerQueue() { return m_writerQueue; }

private:
    SampleBufferWriter(std::filesystem::path outputURL, std::shared_ptr<MicrophoneCaptureMonitor>, const Clock&, MediaWriterFactory, MainExecutor&);

    struct VideoInputChoice {
        VideoWriterInput* input = nullptr;
        VideoCodecType codec = VideoCodecType::hevc;
    };
    VideoInputChoice addVideoInput(MediaWriter&, VideoCodecType, std::int64_t bitrate, const std::optional<VideoFormatDescription>& hint) const;
    void startAccepting();

    // Audio.
    void appendAudioSampleBuffer(const AudioSampleBuffer&, AudioWriterInput& to, AudioTrackKind, AudioClock);
    void rejectAudioBuffer(AudioTrackKind, RecordingVideoTiming::AudioAdmission reason, const MediaTime& timelinePTS, const MediaTime& hostPTS);
    void scheduleAudioAppend(const AudioSampleBuffer&, AudioWriterInput&, AudioTrackKind, AudioClock);
    void waitForAudioReadiness(AudioWriterInput&) const;

    // Video.
    std::int64_t queueDepthLocked() const;
    // Counts what the capture stream said it lost before this sample.
    void recordCaptureLosses(const CaptureSample&);
    void renderAndEnqueueScreenFrame(const BgraFrame& image, double hostTimeSeconds, const MediaTime& presentationTime);
    void scheduleDrainLocked();
    bool appendVideoFrame(const QueuedScreenFrame&, bool isSynthetic, VideoWriterInput& pixelBufferAdaptor, MediaWriter& writer);
    void recordEnqueued(bool dropped, std::int64_t depth, bool sampleMemory);
    // Queues a rendered frame while samples are accepted, else counts it as arriving after the capture
    // ended and answers none. Otherwise answers whether it is the first frame of the timeline.
    std::optional<bool> enqueueRenderedFrame(std::shared_ptr<const BgraFrame>, double hostTimeSeconds, bool mayTakeMemorySample);
    void sampleMemory();
    // Resident memory in whole MiB, 0 when unknown.
    static std::int64_t residentMemoryMB();
    bool writerIsHealthy() const;
    // The segment fails with the media writer's error (appendFailed when it has none); the first
    // failure wins. Frames still queued are let go.
    void failWithMediaWriterError(const MediaTime& firstFailedPTS);
    void releaseQueuedFrames();

    // Finishing.
    struct FinishRun;
    bool drainStep(FinishRun&);
    void continueDraining(std::shared_ptr<FinishRun>);
    void finishAfterDraining(std::shared_ptr<FinishRun>);
    void completeFinish(std::shared_ptr<FinishRun>, std::shared_ptr<const Error> assetWriterFailure);
    void markInputsAsFinished();
    std::optional<MediaTime> enqueueTerminalScreenFrame(std::optional<double> captureEndHostTimeSeconds);
    void finishAssetWriter(double timeoutSeconds, std::stop_token cancellation, std::function<void(std::shared_ptr<const Error>)> done);

    // Device audio.
    void flushPendingDeviceAudioSampleBuffers();
    void failDeviceFrame(std::shared_ptr<const Error>);

    const std::filesystem::path m_outputURL;
    const std::shared_ptr<MicrophoneCaptureMonitor> m_microphoneMonitor;
    std::optional<Uuid> m_microphoneMonitorGeneration;
    const Clock& m_hostClock;
    const MediaWriterFactory m_mediaWriterFactory;
    MainExecutor& m_executor;

    mutable std::mutex m_stateLock;
    StateStore m_stateStore;
    SerialQueue m_writerQueue { "com.kestrovane.sample-buffer-writer" };

    // Written by set-up only.
    std::unique_ptr<MediaWriter> m_writer;
    VideoWriterInput* m_videoInput = nullptr;
    AudioWriterInput* m_audioInput = nullptr;
    AudioWriterInput* m_microphoneInput = nullptr;
    // The video input as the frame appender; released (on the writer queue) by a cancel.
    VideoWriterInput* m_videoPixelBufferAdaptor = nullptr;

    mutable std::mutex m_sampleQueueLock;
    std::deque<QueuedScreenFrame> m_sampleQueue;
    // The bound of the frame queue, counting queued, held-back and in-flight frames.
    const std::int64_t m_maxQueueDepth = 5;
    std::optional<double> m_firstQueuedHostTimeSeconds;
    std::optional<double> m_lastEnqueuedHostTimeSeconds;
    std::optional<QueuedScreenFrame> m_deferredFrame;
    std::int64_t m_inFlightDequeuedCount = 0;
    // A drain job waits on the writer queue; audio scheduled after it runs after it.
    bool m_drainJobPending = false;
    bool m_acceptingSamples = false;
    std::optional<double> m_systemSleepCaptureEndHostTimeSeconds;

    // Writer queue only, once set-up has returned.
    std::optional<QueuedScreenFrame> m_lastAppendedFrame;

    bool m_capturesSystemAudio = false;
    bool m_capturesMicrophone = false;

    // Device audio waits here until the device's video has started the timeline.
    std::mutex m_deviceAudioBufferLock;
    bool m_deviceAudioTimelineStarted = false;
    std::deque<AudioSampleBuffer> m_pendingDeviceAudioSampleBuffers;

    const std::string m_renderColorSpace;
    std::int64_t m_encodeWidth = 0;
    std::int64_t m_encodeHeight = 0;
    bool m_needsDownscale = false;
    std::shared_ptr<BgraFramePool> m_pixelBufferPool;
    bool m_usesAlphaVideoCodec = false;
    // One per capture path, each used by its own capture thread only.
    BgraFrameScaler m_screenScaler;
    BgraFrameScaler m_deviceScaler;
};

}
