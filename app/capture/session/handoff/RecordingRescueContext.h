#pragma once

#include <string_view>

// The context texts that name the failed step of each rescue of recording files: written into the
// rescue folder's manifest and the notice journal, and read back by people and support tools, so
// they never change.
namespace kestrovane::RecordingRescueContext {

// Pause, when the last segment could not be finalized.
inline constexpr std::string_view pauseFinalize = "pause-finalize";
// Reconnect after the system stopped the stream.
inline constexpr std::string_view reconnectFinalize = "reconnect-finalize";
// Stop, when the last writer failed and nothing could be salvaged.
inline constexpr std::string_view stopFinalizeFailed = "stopRecording-finalizeFailed";
// Stop, when no name for the merged file could be made.
inline constexpr std::string_view stopMergeOutputURLFailed = "stopRecording-mergeOutputURLFailed";
inline constexpr std::string_view stopValidationFailed = "stopRecording-validationFailed";
inline constexpr std::string_view stopMergeFailed = "stopRecording-mergeFailed";
inline constexpr std::string_view stopAlternateMergeJournalFailed = "stopRecording-alternateMergeJournalFailed";
inline constexpr std::string_view stopDamagedSegment = "stopRecording-damagedSegment";
inline constexpr std::string_view stopInsufficientMergeSpace = "stopRecording-insufficientMergeSpace";
// The application state, when the completion outcome is a failure.
inline constexpr std::string_view completionFailed = "screenRecording-completionFailed";
// The application state, when no project could be made or no editor opened.
inline constexpr std::string_view projectHandoffFailed = "screenRecording-projectHandoffFailed";
// The recording overlay, when the hand-off after its stop failed.
inline constexpr std::string_view overlayProjectHandoffFailed = "recordingOverlay-projectHandoffFailed";
// The recording overlay, when retake or delete could not discard the delivered recording.
inline constexpr std::string_view retakeDiscardFailed = "recordingRetake-discardFailed";
inline constexpr std::string_view deleteDiscardFailed = "recordingDelete-discardFailed";

}
