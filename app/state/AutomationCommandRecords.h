#pragma once

#include "app/model/captions/CaptionChangeResult.h"
#include "app/model/project/ProjectMarker.h"
#include "app/state/AutomationExportJobLedgerRecord.h"
#include "app/state/AutomationExportSettingsRequest.h"
#include "app/state/AutomationOpenedFile.h"
#include "app/state/AutomationPreviewResult.h"
#include "app/state/AutomationProjectCloseRefusal.h"
#include "app/state/AutomationProjectCloseResult.h"
#include "app/state/AutomationAnnotationRequest.h"
#include "app/state/AutomationProjectInfo.h"
#include "app/state/AutomationRecordingMarkerResult.h"
#include "app/state/AutomationRecordingStatus.h"
#include "app/state/AutomationRecordingStopResult.h"
#include "app/state/AutomationRectInfo.h"
#include "app/state/AutomationRecognizedText.h"
#include "app/state/AutomationScreenshotCaptureResult.h"
#include "app/state/AutomationScreenshotTarget.h"
#include "app/state/RecordingTargetInfo.h"
#include "app/storage/durable/ExportError.h"
#include "app/state/AutomationRecordingTargets.h"
#include "app/state/AutomationStatusDetails.h"
#include "app/state/AutomationStyleOptions.h"
#include "app/state/AutomationCursorRequest.h"
#include "app/state/AutomationSavedProject.h"
#include "app/state/AutomationZoomSpanEdit.h"
#include "app/state/AutomationAspectFit.h"
#include "app/state/AutomationCropRequest.h"
#include "app/state/AutomationHistoryResult.h"
#include "app/state/AutomationKeystrokeRequest.h"
#include "app/state/AutomationVideoAnnotationRequest.h"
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
