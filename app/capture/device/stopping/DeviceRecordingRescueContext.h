#pragma once

#include <string_view>

// The context texts that name the situation of each rescue of a device recording's files: written into
// the rescue folder's manifest and the notice journal, and read back by people and support tools, so
// they never change.
namespace kestrovane::DeviceRecordingRescueContext {

// Pause, when the segment could not be finished.
inline constexpr std::string_view pauseFinalize = "devicePause-finalize";
// Stop: the dropped segments of a salvage.
inline constexpr std::string_view stopDamagedSegment = "deviceStop-damagedSegment";
// Stop: the running segment's finish failed and nothing could be salvaged.
inline constexpr std::string_view stopFinalizeFailed = "deviceStop-finalizeFailed";
// Stop: the single segment or the merged movie does not play.
inline constexpr std::string_view stopValidationFailed = "deviceStop-validationFailed";
// Stop: no name for the merged movie could be made.
inline constexpr std::string_view stopMergeOutputURLFailed = "deviceStop-mergeOutputURLFailed";
inline constexpr std::string_view stopInsufficientMergeSpace = "deviceStop-insufficientMergeSpace";
inline constexpr std::string_view stopMergeFailed = "deviceStop-mergeFailed";
// Stop: the merge wrote another file than asked and the journal could not name it.
inline constexpr std::string_view stopAlternateMergeJournalFailed = "deviceStop-alternateMergeJournalFailed";
// The application state, when the completion outcome is a failure.
inline constexpr std::string_view completionFailed = "deviceRecording-completionFailed";
// The application state, when no project could be made or no editor opened.
inline constexpr std::string_view projectHandoffFailed = "deviceRecording-projectHandoffFailed";
// The recording overlay, when retake or delete could not discard the finished recording.
inline constexpr std::string_view retakeDiscardFailed = "deviceRecordingRetake-discardFailed";
inline constexpr std::string_view deleteDiscardFailed = "deviceRecordingDelete-discardFailed";

}
