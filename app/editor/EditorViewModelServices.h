#pragma once

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/generation/TranscriptionAudioTrackLoader.h"
#include "app/editor/export/ExportRecoveryReviewSink.h"
#include "app/editor/look/appearance/BackgroundSuggestions.h"
#include "app/editor/look/appearance/WindowCornerRadiusEstimation.h"
#include "app/editor/zoom/AutoZoomAnalysis.h"
#include "app/model/look/WindowScreenshotGeometry.h"
#include "app/storage/package/ProjectBundleSave.h"
#include "app/transcription/TranscriptionClient.h"
#include "app/transcription/TranscriptionSetup.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "platform/exec/MainExecutor.h"
#include "platform/fs/Url.h"
#include "platform/media/core/AudioProcessingHook.h"
#include "platform/signal/Signal.h"
#include "platform/time/Iso8601.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
namespace kestrovane {

class EditDraftAutosaver;
class EditorWindowProtections;
class ExportSizeMeasuring;
class ImageExporting;
class PreviewPlayer;
class ProjectSavePanel;
class RecordingRescueOperations;
class ScreenshotTextRecognizing;
class SubtitleSavePanel;
class TextClipboard;
class UserDefaults;
class VideoExporting;

// What the editor needs of the machine, each with the application's own by default.
struct EditorViewModel::Services {
    std::shared_ptr<UserDefaults> userDefaults;
    MainExecutor* mainExecutor = nullptr;
    // The preview player of the playback backend; an editor without one has no preview playback.
    std::function<std::shared_ptr<PreviewPlayer>()> makePlayer;
    std::function<std::shared_ptr<EditDraftAutosaver>()> makeDraftAutosaver;
    // Runs image work off the main thread.
    std::function<void(std::function<void()>)> runInBackground;
    // The de-hiss of the preview's audio tracks at a mix; none plays them as decoded.
    std::function<std::optional<AudioMix>(const std::vector<std::int32_t>& audioTrackIDs, float mix)> makePreviewAudioMix;
    // Background suggestions for the source's first picture; none proposes nothing.
    BackgroundSuggesting suggestBackgrounds;
    // Announced each time the application stops being the active one; a video's playback pauses.
    const Signal<>* applicationDidResignActive = nullptr;

    // Saving. What the package writer needs besides the request; its authorization callback is the
    // editor's own, and its recovery lease (the process's when none) must be ready to accept a save.
    ProjectBundleIO::SaveEnvironment projectSaveEnvironment;
    // Protects a never-saved recording durably while a save reads it, and lets it go afterwards.
    std::shared_ptr<RecordingRescueOperations> recordingRescue;
    // Where the editor's window keeps the protection of the package it has open; the store of the
    // editor windows gives itself to the editors it makes.
    EditorWindowProtections* windowStore = nullptr;
    // Where Save As asks for a place; without it Save As saves nothing and its completion gets false.
    std::shared_ptr<ProjectSavePanel> savePanel;
    // Where a subtitle export asks for a file; without it nothing is exported.
    std::shared_ptr<SubtitleSavePanel> subtitleSavePanel;
    // The application's modal error alert; returns once the user dismissed it.
    std::function<void(const std::string& message)> presentError;
    // Puts a saved package first in the recent projects.
    std::function<void(const Url&)> noteRecentProject;
    // Tells diagnostics that a project operation ("save") failed with the error.
    std::function<void(HandledDiagnostics::ProjectOperation, const std::exception_ptr&)> reportProjectFailure;

    // The text-recognition front end; without one, screenshot text recognition is unavailable.
    std::shared_ptr<ScreenshotTextRecognizing> textRecognizer;
    // Where copied recognised text goes; without one nothing can be copied.
    std::shared_ptr<TextClipboard> textClipboard;
    // Lists the audio tracks captions can be generated from.
    TranscriptionAudioTrackLoader loadTranscriptionAudioTracks = unavailableTranscriptionAudioTracks;
    // The speech setup captions are generated with (none is the process's shared one), and the
    // transcription client that prepares the audio and recognises it.
    std::shared_ptr<TranscriptionSetup> transcriptionSetup;
    TranscriptionClient transcriptionClient = TranscriptionClient::unavailable();
    // Finds a window's surface in a screenshot whose stored surface is unresolved; without one a crop
    // of such a screenshot knows no surface.
    WindowScreenshotGeometry::SurfaceDetection detectWindowSurface;
    // The automatic zoom analysis, run through runInBackground.
    AutoZoomAnalysis analyzeAutoZoom = analyzeAutoZoomSpans;
    // Measures the corner radius of a recorded window; without one, the recorded radius stays.
    WindowCornerRadiusEstimation estimateWindowCornerRadius;

    // Exports. A new image exporter for each image run (sheet, clipboard or automation) and a new
    // video exporter for each automation video run; without one such a run cannot start and ends
    // with "Couldn’t start exporting".
    std::function<std::shared_ptr<ImageExporting>()> makeImageExporter;
    std::function<std::shared_ptr<VideoExporting>()> makeVideoExporter;
    // What weighs a video's export while the sheet shows it; none leaves the formulas' estimates.
    std::function<std::shared_ptr<ExportSizeMeasuring>()> makeExportSizeMeasurer;
    // Where files kept for recovery by exports and copies are listed; the application's recovery
    // review store when empty.
    ExportRecoveryReviewSink recoveryReview;
    // The scratch folder the clipboard's temporary files live under; this user's own
    // (Paths::scratchDirectory()) when empty.
    std::filesystem::path temporaryDirectory;
    // The wall clock that dates clipboard files; the system's when empty.
    std::function<Iso8601::Instant()> now;

    // The standard preferences, the application's main executor and the live draft environment.
    static Services live();
};

}
