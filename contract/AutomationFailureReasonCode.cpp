#include "contract/AutomationFailureReasonCode.h"

namespace kestrovane {

KV_RAW_VALUE_TABLE(AutomationFailureReasonCode,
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
    { projectSaveOutcomeUnknown, "project_save_outcome_unknown" })

}
