#pragma once

#include "platform/json/EnumRawValues.h"

#include <string_view>

namespace kestrovane {

// The "code" of a reply whose handler failed. Only the application sends these.
enum class AutomationFailureReasonCode {
    recordingLifecycleBusy,
    notRecording,
    recorderFailed,
    noEditor,
    fileNotFound,
    unsupportedFileType,
    openFailed,
    invalidTarget,
    captureFailed,
    editFailed,
    projectSaveOutcomeUnknown,
    projectNotOpen,
    projectOpening,
};

template<>
struct EnumRawValues<AutomationFailureReasonCode> {
    static constexpr std::string_view typeName = "AutomationFailureReasonCode";
    using enum AutomationFailureReasonCode;
    static constexpr RawValueCase<AutomationFailureReasonCode> cases[] = {
        { recordingLifecycleBusy, "recording_lifecycle_busy" },
        { notRecording, "not_recording" },
        { recorderFailed, "recorder_failed" },
        { noEditor, "no_editor" },
        { fileNotFound, "file_not_found" },
        { unsupportedFileType, "unsupported_file_type" },
        { openFailed, "open_failed" },
        { invalidTarget, "invalid_target" },
        { captureFailed, "capture_failed" },
        { editFailed, "edit_failed" },
        { projectSaveOutcomeUnknown, "project_save_outcome_unknown" },
        { projectNotOpen, "project_not_open" },
        { projectOpening, "project_opening" },
    };
};

}
