#pragma once

#include "app/model/export/ExportEncoding.h"
#include "app/storage/durable/ExportError.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace kestrovane {

class MainExecutor;
class MediaWriter;

// One way of encoding an MP4.
struct ExportEncodeAttempt {
    ExportEncoding::VideoCodec codec = ExportEncoding::VideoCodec::hevc;
    ExportEncoding::MP4RateControl rateControl = ExportEncoding::MP4RateControl::constantQuality;

    bool operator==(const ExportEncodeAttempt&) const = default;
};

// The failure rules every writer shares.
namespace ExportFailurePolicy {

// Tried in this order; the exporter moves on only after a failure it treats as retryable.
inline constexpr std::array<ExportEncodeAttempt, 2> encodeAttemptCandidates {
    ExportEncodeAttempt { ExportEncoding::VideoCodec::hevc, ExportEncoding::MP4RateControl::constantQuality },
    ExportEncodeAttempt { ExportEncoding::VideoCodec::h264, ExportEncoding::MP4RateControl::averageBitrate },
};

// A movie made to be passed around is H.264 (High profile, 4:2:0) in both attempts: browsers and chat
// services on Linux play it inline, where many do not play HEVC.
inline constexpr std::array<ExportEncodeAttempt, 2> shareableEncodeAttemptCandidates {
    ExportEncodeAttempt { ExportEncoding::VideoCodec::h264, ExportEncoding::MP4RateControl::constantQuality },
    ExportEncodeAttempt { ExportEncoding::VideoCodec::h264, ExportEncoding::MP4RateControl::averageBitrate },
};

// The attempts of an MP4 at that quality: the shareable ones at or below the Share profile's quality,
// the others above it.
std::vector<ExportEncodeAttempt> encodeAttemptCandidatesFor(double videoQualityPercent);

// Any error that reaches an exporter, as the ExportError its user sees: an ExportError unchanged, a
// WriterPipelineError as writerBackpressure, a missing file or a full disk anywhere down the error's
// chain as sourceFileMissing or diskFull, anything else as underlying with the error's text. From an
// exception pointer, an error that is not yet an export error is kept as the result's cause.
ExportError normalize(const std::exception&);
ExportError normalize(std::exception_ptr);

// A writer's error as an exception of its own type where it is one this layer knows (so normalize
// still walks its chain); ExportError::unknown when the writer holds none.
std::exception_ptr writerFailure(const std::shared_ptr<const Error>&);

// The finishing time-out in nanoseconds: at least one second (also for NaN), rounded half away from
// zero, and no more than a 64-bit count holds.
std::uint64_t finishTimeoutNanoseconds(double timeoutSeconds);

// Finishes the file of a writer whose inputs are all marked finished, racing a time-out and a
// cancellation check, and blocks the calling task until the first of them wins:
// - the writer completes: returns, or throws the writer's error (ExportError::cancelled for a
//   cancelled writer, ExportError::unknown for a failed one without an error);
// - the time-out passes: cancels the writer and throws ExportError::writerBackpressure;
// - `isCancelled` answers true (checked at once, then every 50 ms) or `cancellation` is requested:
//   cancels the writer and throws ExportError::cancelled.
// Time-out and polls run as timers of `timers`, on its clock; they never run after this returns, and a
// late writer completion is ignored. Never call it from the thread that runs `timers`.
void finishWritingWithTimeout(MediaWriter&, double timeoutSeconds, std::function<bool()> isCancelled, std::stop_token cancellation, MainExecutor& timers);

}

}
