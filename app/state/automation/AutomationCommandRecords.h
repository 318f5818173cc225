#pragma once

#include "app/model/captions/CaptionChangeResult.h"
#include "app/model/project/ProjectMarker.h"
#include "app/state/automation/AutomationExportJobLedgerRecord.h"
#include "app/state/automation/edits/AutomationAnnotationRequest.h"
#include "app/state/automation/edits/AutomationCanvasFit.h"
#include "app/state/automation/edits/AutomationCropRequest.h"
#include "app/state/automation/edits/AutomationCursorRequest.h"
#include "app/state/automation/edits/AutomationExportSettingsRequest.h"
#include "app/state/automation/edits/AutomationKeystrokeRequest.h"
#include "app/state/automation/edits/AutomationVideoAnnotationRequest.h"
#include "app/state/automation/edits/AutomationZoomSpanEdit.h"
#include "app/state/automation/project/AutomationHistoryResult.h"
#include "app/state/automation/project/AutomationPreviewResult.h"
#include "app/state/automation/project/AutomationProjectCloseRefusal.h"
#include "app/state/automation/project/AutomationProjectCloseResult.h"
#include "app/state/automation/project/AutomationProjectInfo.h"
#include "app/state/automation/project/AutomationRecognizedText.h"
#include "app/state/automation/project/AutomationRectInfo.h"
#include "app/state/automation/project/AutomationSavedProject.h"
#include "app/state/automation/project/AutomationStyleOptions.h"
#include "app/state/automation/recording/AutomationOpenedFile.h"
#include "app/state/automation/recording/AutomationRecordingMarkerResult.h"
#include "app/state/automation/recording/AutomationRecordingStatus.h"
#include "app/state/automation/recording/AutomationRecordingStopResult.h"
#include "app/state/automation/recording/AutomationRecordingTargets.h"
#include "app/state/automation/recording/AutomationScreenshotCaptureResult.h"
#include "app/state/automation/recording/AutomationScreenshotTarget.h"
#include "app/state/automation/recording/AutomationStatusDetails.h"
#include "app/state/automation/recording/RecordingTargetInfo.h"
#include "app/storage/durable/ExportError.h"
#include "contract/AutomationJSONValue.h"
#include "platform/error/Error.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The records that automation handlers answer and the router shapes into replies. Records the
// router only encodes carry their JSON form.

struct AutomationCaptionEditResult {
    std::string op; // the wire name of the operation
    CaptionChangeResult change;
    Uuid recognitionID;
    std::optional<Uuid> resolvedPendingRecognitionID;
    AutomationProjectInfo project;
};

struct AutomationCaptionExportResult {
    Uuid projectID;
    std::string path; // normalised
    std::int64_t cueCount = 0;
    std::int64_t estimatedCueCount = 0;
};

// The SRT writer could not confirm whether the file was written.
class AutomationCaptionExportUnknown : public Error {
public:
    AutomationCaptionExportUnknown(Uuid projectID, std::string path);
    const Uuid& projectID() const { return m_projectID; }
    const std::string& path() const { return m_path; }

private:
    Uuid m_projectID;
    std::string m_path;
};

}
