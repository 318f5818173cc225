#pragma once

#include "contract/RawValueEnum.h"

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
};

KV_DECLARE_RAW_VALUES(AutomationFailureReasonCode);

}
