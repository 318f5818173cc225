#pragma once

#include "app/model/recording/RecordingCompletionOutcome.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace kestrovane {

// What the application's quit path needs of a recorder, the screen's or the device's: whether it is
// recording or finishing a stop, whether a finished recording still waits for its new owner, and how
// to stop, save and hand over the recording that is running. Main thread only.
class TerminableRecorder {
public:
    // The saved file, or why it could not be saved.
    using StopResult = std::variant<std::filesystem::path, std::exception_ptr>;
    using StopCompletion = std::function<void(StopResult)>;

    virtual ~TerminableRecorder() = default;

    virtual bool isRecording() const = 0;
    virtual bool isFinalizingStop() const = 0;
    virtual bool hasCompletedRecordingAwaitingOwnership() const = 0;
    // Stops the running recording for the application's exit; the completion runs on the main thread.
    virtual void stopRecordingForTermination(StopCompletion) = 0;
    virtual std::optional<std::string> consumeRecordingCompletionNoticeMessage(const std::optional<std::string>& primary) = 0;
    virtual void notifyRecordingCompletion(RecordingCompletionOutcome) = 0;
    // Throws when the new owner's acknowledgement could not be recorded.
    virtual void acknowledgeCompletedRecordingHandoff(const std::filesystem::path& url) = 0;
};

}
