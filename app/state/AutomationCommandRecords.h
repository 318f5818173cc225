#pragma once

#include "app/model/captions/CaptionChangeResult.h"
#include "app/model/project/ProjectMarker.h"
#include "app/storage/durable/ExportError.h"
#include "app/state/AutomationRecordingTargets.h"
#include "app/state/AutomationStatusDetails.h"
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

struct AutomationRectInfo {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const AutomationRectInfo&) const = default;
};

// What is being recorded.
struct RecordingTargetInfo {
    std::string kind; // "display", "window", "area", "windowArea" or "device"
    std::optional<std::uint32_t> windowID;
    std::optional<std::string> app;
    std::optional<std::string> title;
    std::optional<std::uint32_t> displayID;
    std::optional<AutomationRectInfo> windowArea;
    std::optional<AutomationRectInfo> area;
    bool operator==(const RecordingTargetInfo&) const = default;
};

struct AutomationRecordingStatus {
    enum class Source { screen, device };

    bool isRecording = false;
    bool isPaused = false;
    bool isEditorOpen = false;
    std::optional<Iso8601::Instant> startedAt;
    std::optional<double> recordedSeconds;
    std::optional<std::vector<ProjectMarker>> markers;
    std::optional<RecordingTargetInfo> target;
    std::vector<std::string> openProjectIDs;
    std::optional<Source> source;
    std::optional<bool> keystrokes;
    std::optional<std::string> projectID;
    bool isProjectPending = false;
    bool rescuePending = false;
    bool operator==(const AutomationRecordingStatus&) const = default;
};

struct AutomationRecordingStopResult {
    AutomationRecordingStatus status;
    std::optional<double> duration;
    std::vector<ProjectMarker> markers;
};

struct AutomationRecordingMarkerResult {
    ProjectMarker marker;
    std::vector<ProjectMarker> markers;
};

struct AutomationOpenedFile {
    AutomationRecordingStatus status;
    std::string path;
};

// The snapshot of an open editor's project. A snapshot that could not be taken whole names why in
// encodingFailure, and then json is not to be sent.
struct AutomationProjectInfo {
    Uuid projectID;
    std::optional<std::string> encodingFailure;
    AutomationJSONValue json;
};

struct AutomationSavedProject {
    std::string url;
    Uuid projectID;
};

struct AutomationZoomSpanEdit {
    Uuid spanID;
    AutomationProjectInfo project;
};

struct AutomationStyleOptions {
    AutomationJSONValue json;
};

struct AutomationExportSettingsRequest {
    std::optional<std::string> mediaKind;
    std::optional<std::string> format;
    std::optional<std::string> resolution;
    std::optional<std::string> gifLoop;
    std::optional<std::string> scale;
    std::optional<double> quality;
    std::optional<double> gifQuality;
    std::optional<double> width;
    bool operator==(const AutomationExportSettingsRequest&) const = default;
};

struct AutomationExportStatus {
    enum class State { idle, exporting, done, failed, cancelled };
    State state = State::idle;
    std::optional<double> progress;
    std::optional<std::string> outputPath;
    std::optional<std::string> message;
    std::optional<std::string> code;
    std::optional<std::string> details;
    std::optional<std::vector<std::string>> recoveryPaths;
    std::optional<ExportRecoveryWarning> warning;
};

struct AutomationExportJobIdentity {
    Uuid projectID;
    Uuid jobID;
    std::int64_t editorRunID = 0;
    bool operator==(const AutomationExportJobIdentity&) const = default;
};

// One job identifier an agent claimed: the project it was claimed for, the output it asked for, the
// editor run that performs it once started, and its final status once known.
struct AutomationExportJobLedgerRecord {
    Uuid projectID;
    std::optional<std::string> requestedOutputPath;
    std::optional<AutomationExportJobIdentity> identity;
    std::optional<AutomationExportStatus> terminalStatus;
};

// Either the identity of a job already bound to a run, or none for a fresh claim.
struct AutomationExportJobClaimResult {
    std::optional<AutomationExportJobIdentity> existing;
};

enum class AutomationHistoryAction { undo, redo };

struct AutomationHistoryResult {
    enum class StopReason { completed, empty, blocked };
    AutomationHistoryAction action = AutomationHistoryAction::undo;
    int requestedSteps = 0;
    std::vector<std::string> actionNames;
    StopReason stopReason = StopReason::completed;
    AutomationProjectInfo project;
};

struct AutomationKeystrokeRequest {
    std::optional<bool> visible;
    std::optional<double> scale;
};

struct AutomationCropRequest {
    std::optional<AutomationRectInfo> rect;
    std::optional<std::string> ratio;
    bool clear = false;
};

struct AutomationCursorRequest {
    std::optional<bool> visible;
    std::optional<std::string> style;
    std::optional<double> scale;
};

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
