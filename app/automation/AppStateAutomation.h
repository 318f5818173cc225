#pragma once

#include "app/automation/AutomationAnnotationKind.h"
#include "app/automation/AutomationCaptionJobDependencies.h"
#include "app/editor/export/automation/AutomationExportPhase.h"
#include "app/model/export/ExportSettings.h"
#include "app/model/look/CropRatioPreset.h"
#include "app/model/look/CursorStyle.h"
#include "app/state/AppState.h"
#include "app/state/automation/project/AutomationProjectInfo.h"
#include "app/state/recorders/ScreenRecorderControl.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

class AutomationCaptureOwnershipLedger;
class BundleInfoDictionary;
struct AutomationCaptureDiscardPlan;
struct AutomationCloseEnvironment;
struct CaptionSRTDocument;
class EditorViewModel;
class EditorWindowStoring;
class MainExecutor;
struct Project;
struct RGBAColor;
struct Rect;
struct StylePresetSnapshot;
struct TranscriptionSetup;
struct UserStylePreset;

// The application state the shell makes: the state together with the automation handlers that need
// an editor model or services above the state's layer. Main thread only.
class AppStateAutomation final : public AppState {
public:
    // What a wait answers: the editor found, or null when none appeared in time.
    using EditorWait = std::function<void(std::shared_ptr<EditorViewModel>)>;

    // The editor lookup's one wait.
    static constexpr int editorLookupTimeoutMilliseconds = 2000;
    // The waits look again this often, counted in whole milliseconds.
    static constexpr int editorPollMilliseconds = 50;

    static std::shared_ptr<AppStateAutomation> make(Environment);

    // The editor of the session's project. Fails with noEditor at once while a stopped recording is
    // still being finalised; otherwise waits once, by the awaited source video, else by the session's
    // project, else for the frontmost editor, and pins the session to the editor it finds. A failed
    // lookup leaves the binding as it was.
    void automationEditorViewModel(AutomationHandlerCompletion<EditorViewModel*>) override;

    // The waits for an editor that is being created. Each looks once and answers at once when the
    // editor is there or the time-out is below 1; otherwise it looks again every 50 ms on the
    // executor's continuous clock, counting 50 per poll whatever the real delay, and gives up once
    // the count reaches the time-out. The main thread runs other work, such as the registration of
    // the awaited editor, between polls. `done` runs once, on the main thread.

    // The editor whose source video, links resolved and standardized, is this one.
    void automationWaitForEditorViewModel(const Url& sourceURL, int timeoutMilliseconds, EditorWait done);
    // The live editor registered under the session; with no session, the frontmost editor at each poll.
    void automationWaitForEditorViewModel(const std::optional<Uuid>& projectID, int timeoutMilliseconds, EditorWait done);

    // The project snapshot and what it embeds. Each reads the editor once, on the main thread, changes
    // nothing and never fails; stored values are reported untested, so a snapshot may hold a number
    // that its encoding later refuses.

    // The byte budget of a snapshot's timed annotations, one byte under the 16 MiB reply limit.
    static constexpr std::size_t videoAnnotationByteBudget = 16'777'215;
    // The label of each resolution, which the export information reports and requests may name.
    static constexpr RawValueCase<ExportResolution> automationResolutionLabels[] = {
        { ExportResolution::half, "0.5x" },
        { ExportResolution::twoThirds, "0.67x" },
        { ExportResolution::one, "1x" },
        { ExportResolution::two, "2x" },
    };
    static constexpr std::string_view automationResolutionLabel(ExportResolution resolution)
    {
        for (const auto& entry : automationResolutionLabels) {
            if (entry.value == resolution)
                return entry.rawValue;
        }
        return {};
    }

    // The snapshot of an editor. This form works out whether a speech model is available from the
    // editor's model store: unknown until the store has loaded availability.
    AutomationProjectInfo automationProjectInfo(EditorViewModel&) override;
    static AutomationProjectInfo automationProjectInfo(EditorViewModel&, std::optional<bool> modelInstalled);
    static AutomationProjectInfo::ExportInfo automationExportInfo(const EditorViewModel&);
    // None when the project has no annotations, or the editor no mosaic regions.
    static std::optional<std::vector<AutomationAnnotationInfo>> automationAnnotationInfos(const EditorViewModel&);
    static std::optional<std::vector<AutomationRectInfo>> automationMosaicInfos(const EditorViewModel&);
    struct VideoAnnotationInfos {
        std::vector<AutomationVideoAnnotationInfo> entries;
        bool exceededBudget = false;
    };
    // Every timed annotation of a video with its occurrences, or none with exceededBudget when their
    // encodings (sorted keys, slashes unescaped) would not fit the budget or cannot be written.
    static VideoAnnotationInfos automationVideoAnnotationInfos(const EditorViewModel&, const std::vector<AutomationAnnotationInfo>& annotationInfos,
        std::size_t maximumBytes);
    static AutomationProjectInfo::StyleInfo automationStyleInfo(const EditorViewModel&);
    static AutomationProjectInfo::StyleInfo::BackgroundInfo automationBackgroundInfo(const Project&);
    static AutomationCaptionSummary automationCaptionSummary(const EditorViewModel&, std::optional<bool> modelInstalled);
    // A rectangle with its width and height made non-negative, as agents receive crops and regions.
    static AutomationRectInfo automationStandardizedRect(const Rect&);

    // The argument checks the editing handlers share. Each refuses with editFailed and a sentence that
    // echoes the value as the agent sent it; none clamps or rounds what passes.

    // The UUID of the trimmed text, in the standard 8-4-4-4-12 form of either case only.
    static Uuid automationUUID(std::string_view text, std::string_view kind);
    // The UUID of a zoom span or clip that the editor's project holds.
    static Uuid automationZoomSpanID(std::string_view text, const EditorViewModel&);
    static Uuid automationClipID(std::string_view text, const EditorViewModel&);
    // Finite and not below zero; negative zero passes.
    static double automationSeconds(double value, std::string_view field);
    // As automationSeconds, and above zero.
    static double automationPositiveSeconds(double value, std::string_view field);
    // Finite.
    static double automationLookNumber(double value, std::string_view field);
    // "#RRGGBB" or "#RRGGBBAA", the "#" optional, blanks around it ignored; the alpha byte sets the
    // colour's alpha.
    static RGBAColor automationHexColor(std::string_view text);
    // "#RRGGBB" of the normalised colour, and below alpha 1 two more upper-case digits of the alpha
    // (clamped to 0-1, times 255, rounded half away from zero). Every colour a reply reports.
    static std::string automationHexString(const RGBAColor&);
    // The session's editor when it edits a video; a screenshot editor is refused, and the lookup's own
    // failure passes through.
    void automationEditableViewModel(AutomationHandlerCompletion<EditorViewModel*>) override;

    // The edit steps. Each runs the change as one undo step of the editor, and files inside that step
    // the entry that the coalescing look setters would otherwise file after a pause, so one automated
    // command is one undo entry and the reply sees it.
    static void automationPerformCursorEdit(EditorViewModel&, const std::function<void()>& change);
    static void automationPerformStyleEdit(EditorViewModel&, const std::function<void()>& change);
    static void automationPerformFramingEdit(EditorViewModel&, const std::function<void()>& change);

    // The style edits, for screenshot and video projects alike. Each finds the editor of the request's
    // project (its failure passes through), checks every argument before any change, makes the change
    // as one look-edit step and answers the snapshot as the editor stored it, clamps included.

    // The trimmed text; an empty one is refused naming the field.
    static std::string automationStyleIdentifier(std::string_view text, std::string_view field);
    // Reads the saved styles afresh for every request.
    void automationApplyStyle(const std::string& preset, AutomationHandlerCompletion<AutomationProjectInfo>) override;
    // A built-in id without case, in declaration order; else a saved style by UUID; else the first saved
    // style of exactly that name, then of that name without case.
    AutomationProjectInfo automationApplyStyle(std::string_view preset, EditorViewModel&, const std::vector<UserStylePreset>& savedPresets);
    static std::string automationUnknownStyleMessage(std::string_view id, const std::vector<UserStylePreset>& saved);
    // Exactly one of a colour or an index into the recommended mesh or gradient backgrounds, as they are
    // at the moment of the request; the first background chosen may also pad the canvas once.
    void automationSetBackground(const std::optional<std::string>& color, std::optional<double> meshIndex, std::optional<double> gradientIndex,
        AutomationHandlerCompletion<AutomationProjectInfo>) override;
    // A whole, non-negative index below the count; negative zero is 0.
    static std::size_t automationRecommendedIndex(double value, std::size_t count, std::string_view field, std::string_view kind);
    void automationSetBorder(const std::string& preset, AutomationHandlerCompletion<AutomationProjectInfo>) override;
    void automationSetLook(std::optional<double> padding, std::optional<bool> shadow, std::optional<double> shadowOpacity,
        std::optional<double> shadowRadius, std::optional<double> shadowOffsetY, std::optional<double> cornerRadius,
        AutomationHandlerCompletion<AutomationProjectInfo>) override;

    // The styles, border presets and, with an editor, recommended background counts the style edits
    // accept. Never fails.
    AutomationStyleOptions automationStyleOptions(const std::vector<UserStylePreset>& savedPresets, EditorViewModel*) override;
    static AutomationStyleOptions::StylePreset::Settings::Background automationStyleBackground(const StylePresetSnapshot&);
    // The border preset name a saved look's border stands for; any border that is not exactly one of
    // the presets' reads as "Fine".
    static std::string automationBorderPresetID(bool enabled, double width, const RGBAColor&);

    // Annotations as agents describe them. Each check reads the editor at most and changes nothing; the
    // first failing check refuses with editFailed, so later arguments are not examined.

    // Trimmed and compared ignoring case with the raw values in table order.
    static AutomationAnnotationKind automationAnnotationKind(std::string_view text);
    // A highlight dims what lies outside it and so takes no colour or width.
    static void automationValidateStyleArguments(const AutomationAnnotationRequest&, AutomationAnnotationKind);
    // Above 0 and at most 1 of the image height.
    static double automationAnnotationWidth(double width);
    // Finite and on the image, edges included.
    static Point automationNormalizedPoint(const Point&, std::string_view field);
    // Standardised, both corners on the image, and with area.
    static Rect automationNormalizedRect(const Rect&, std::string_view field);
    // The request's "rect", else the box of its "from" and "to" corners.
    static Rect automationAnnotationBoxRect(const AutomationAnnotationRequest&, AutomationAnnotationKind);
    // The model kind with its geometry; `number` is asked only for a number.
    static Annotation::Kind automationAnnotationGeometry(const AutomationAnnotationRequest&, AutomationAnnotationKind, double width,
        const std::function<std::int64_t()>& number);
    // A new annotation of the request with the editor's defaults for what the request leaves out.
    static Annotation automationMakeAnnotation(const AutomationAnnotationRequest&, const EditorViewModel&);

    // Export settings from edit.export and export.start. Every given field is validated before any
    // is set, so a refusal leaves each export setting of the editor as it was. Refusals are
    // editFailed with a sentence for the agent; numbers in them read as NumberText writes them.

    // Refuses while the editor's export runs, before anything else is looked at, and a request
    // without any setting; answers the snapshot after the settings are applied.
    void automationSetExportSettings(const AutomationExportSettingsRequest&, AutomationHandlerCompletion<AutomationProjectInfo>) override;
    // Checks the kind the request is meant for, exactly, then hands a screenshot on to the image
    // settings; a video takes format, resolution, qualities and GIF looping.
    static void automationApplyExportSettings(const AutomationExportSettingsRequest&, EditorViewModel&);
    // The text trimmed of white space and newlines; refused when nothing is left.
    static std::string automationExportIdentifier(std::string_view value, std::string_view field);
    static ExportFormat automationExportFormat(std::string_view value);
    // A resolution by its raw value or its label.
    static ExportResolution automationExportResolution(std::string_view value);
    // A percentage from 0 through 100, kept unrounded.
    static double automationQualityPercent(double value, std::string_view field);
    static GIFLoopMode automationGIFLoopMode(std::string_view value);
    static void automationRejectImageOnlyExportSettings(const AutomationExportSettingsRequest&);
    // The refusal of a field that does not fit the open project's kind ("video" or "screenshot").
    static std::string automationWrongKindExportMessage(std::string_view key, std::string_view open, std::string_view instead);

    // A screenshot's settings: format, scale or width, and JPEG quality.
    static void automationApplyImageExportSettings(const AutomationExportSettingsRequest&, EditorViewModel&);
    static void automationRejectVideoOnlyExportSettings(const AutomationExportSettingsRequest&);
    static std::string automationImageExportIdentifier(std::string_view value, std::string_view field);
    static ExportFormat automationImageExportFormat(std::string_view value);
    // A preset by its label; `custom` comes only from a width.
    static ImageExportScalePreset automationImageExportScale(std::string_view value);
    // A whole width the editor can export exactly within its image limits; needs the image's size.
    static std::int64_t automationImageExportWidth(double value, const EditorViewModel&);
    static double automationImageQualityPercent(double value);
    static constexpr ImageExportScalePreset automationImageScalePresets[] = {
        ImageExportScalePreset::half,
        ImageExportScalePreset::one,
        ImageExportScalePreset::two,
        ImageExportScalePreset::three,
        ImageExportScalePreset::four,
    };
    // The presets' labels joined by ", ".
    static std::string automationImageScaleIDs();

    // Export jobs: the start of a claimed job in the session's editor, and the status and cancel that
    // find its editor again, open or retired, by the run bound to the job.
    static constexpr std::string_view automationExportPreparingMessage = "export start is being prepared";
    static constexpr std::string_view automationExportEditorGoneMessage = "the editor that started this export is no longer open";
    static constexpr std::string_view automationOutcomeUnknownDetails
        = "Do not retry export.start or create another export operation for this job. Inspect export.status with this exact projectId and "
          "jobId, then inspect every recoveryPaths entry before deciding how to recover.";
    // Every failure after the lease's first check is recorded for the job, as text, before it is
    // answered; a failed start gives back every reservation and leaves the pinned export as it was.
    void automationStartClaimedExport(const std::string& outputPath, const AutomationExportSettingsRequest&, const Uuid& requestedProjectID,
        const Uuid& requestedJobID, SharedRecoveryProcessLease&, AutomationHandlerCompletion<AutomationExportJobIdentity>) override;
    // Without a lease its checks are skipped.
    void automationStartClaimedExport(const std::string& outputPath, const AutomationExportSettingsRequest&, const Uuid& requestedProjectID,
        const Uuid& requestedJobID, SharedRecoveryProcessLease*, AutomationHandlerCompletion<AutomationExportJobIdentity>);
    // None: unknown for the project, or another export of its editor replaced it. A final status is
    // kept, and then always answered.
    std::optional<AutomationExportStatus> automationExportStatus(const Uuid& projectID, const Uuid& jobID) override;
    std::optional<bool> automationCancelExport(const Uuid& projectID, const Uuid& jobID) override;
    // Keeps the pinned job's final status from its closing editor; false while that editor still owes
    // the job its outcome, so the window store keeps it.
    bool automationPreserveTerminalExportStatus(EditorViewModel&);
    // Refuses while the pinned export still exports; otherwise keeps its final status first.
    void automationRejectActivePinnedExport();
    static ExportFormat automationResolvedExportFormat(const AutomationExportSettingsRequest&, const EditorViewModel&);
    static AutomationExportStatus automationExportStatus(const AutomationExportPhase&);
    // The text a failed start records: the error's description, the case name of a lease error.
    static std::string automationExportFailureText(const std::exception_ptr&);
    // The last extension, ASCII lower-cased, must be one the format writes.
    static void requireExportExtension(const Url& outputURL, ExportFormat);

private:
    struct ExportStart;
    struct ExportReservations;
    void runExportStartStep(const std::shared_ptr<ExportStart>&, const std::function<void()>& step);
    void failExportStart(const ExportStart&, const std::exception_ptr&);
    void requirePreparingExportJob(const ExportStart&) const;
    void checkExportDestination(const std::shared_ptr<ExportStart>&);
    void exportDestinationChecked(const std::shared_ptr<ExportStart>&, const std::exception_ptr&);
    void exportEditorFound(const std::shared_ptr<ExportStart>&, AutomationHandlerResult<EditorViewModel*>);
    void exportScreenshotImageAwaited(const std::shared_ptr<ExportStart>&, const std::weak_ptr<EditorViewModel>&);
    static void requireNoProjectSave(const EditorViewModel&);
    AutomationExportJobIdentity finishExportStart(const ExportStart&, EditorViewModel&);

public:
    // The cursor and timeline edits. Each checks every argument before it changes anything, makes the
    // change as one edit step and answers the snapshot as the editor stored it, clamped values included.
    // Zoom spans and trims speak in source seconds, a split in timeline seconds.
    AutomationProjectInfo automationSetCursor(const AutomationCursorRequest&, EditorViewModel&) override;
    // The cursor style of the trimmed name, matched in any letter case against the contract's list.
    static CursorStyle automationCursorStyle(std::string_view text);
    static double automationFiniteCursorScale(double scale);
    AutomationZoomSpanEdit automationAddZoomSpan(double at, std::optional<double> duration, std::optional<double> level,
        std::optional<Point> focus, EditorViewModel&) override;
    void automationRemoveZoomSpan(const std::string& id, AutomationHandlerCompletion<AutomationProjectInfo>) override;
    void automationSetZoomLevel(const std::string& id, double level, AutomationHandlerCompletion<AutomationProjectInfo>) override;
    void automationTrimClip(const std::string& id, std::optional<double> newStart, std::optional<double> newEnd,
        AutomationHandlerCompletion<AutomationProjectInfo>) override;
    void automationSplit(double atTime, AutomationHandlerCompletion<AutomationProjectInfo>) override;
    void automationSetClipSpeed(const std::string& id, double speed, AutomationHandlerCompletion<AutomationProjectInfo>) override;

    // Saving the project: in place without a path, else an independent copy at the path ("~" for the
    // home folder, a relative path from the working directory). The completion runs once, on the main
    // thread, after the editor's save queue has run the save.
    void automationSaveProject(const std::optional<std::string>& path, AutomationHandlerCompletion<AutomationSavedProject>) override;
    // Refuses a destination a package cannot be saved at; reads only, and creates nothing.
    static void automationValidateSaveDestination(const Url& target);
    // A save failure as automation reports it: an unverifiable outcome with its places, anything else
    // as an edit failure with its description.
    static AutomationCommandError automationSaveFailure(const std::exception_ptr&, const Uuid& projectID);

    // Recording status, markers, and the recordings automation starts, pauses and stops.
    static constexpr int recordingStopEditorTimeoutMilliseconds = 10000;
    // Settles a pending binding first: once the awaited editor exists, the session is pinned to it.
    AutomationRecordingStatus automationRecordingStatus() override;
    // Recorded content at that time, pauses left out: the screen recorder's, else the device
    // recorder's; none when neither records.
    std::optional<double> automationRecordedContentSeconds(Iso8601::Instant at) const;
    AutomationRecordingMarkerResult automationMarkRecording(const std::optional<std::string>& label, Iso8601::Instant now) override;
    void automationStartDisplayRecording(std::uint32_t displayID, std::optional<bool> recordsKeystrokesOverride,
        AutomationHandlerCompletion<AutomationRecordingStatus>) override;
    void automationStartAreaRecording(const Rect& rect, std::optional<bool> recordsKeystrokesOverride,
        AutomationHandlerCompletion<AutomationRecordingStatus>) override;
    void automationStartWindowRecording(std::uint32_t windowID, const std::optional<WindowCaptureCrop>& crop, std::optional<bool> recordsKeystrokesOverride,
        AutomationHandlerCompletion<AutomationRecordingStatus>) override;
    // The window list read afresh from the display, and the running recording's window crop.
    std::vector<nlohmann::json> automationCapturedWindowList(std::uint32_t windowID) override;
    std::vector<nlohmann::json> automationOnScreenWindowList() override;
    std::optional<Rect> automationWindowSourceRect() override;
    void automationSetPaused(bool paused, AutomationHandlerCompletion<AutomationDone>) override;
    void automationStopRecording(AutomationHandlerCompletion<AutomationRecordingStopResult>) override;

private:
    void settlePendingProjectBinding();
    RecordingTargetInfo liveScreenRecordingTarget(const ScreenRecorderControl::ActiveRecording&) const;
    bool automationPendingRescueExists() const;
    using ScreenStart = std::function<void(ScreenRecorderControl&, RecorderCompletionControl::OperationCompletion)>;
    void startScreenRecording(ScreenStart, AutomationHandlerCompletion<AutomationRecordingStatus>);
    struct StopRun;
    void finishStop(const std::shared_ptr<StopRun>&, std::exception_ptr error);
    void stopFinished(const std::shared_ptr<StopRun>&, std::optional<std::filesystem::path> url, std::exception_ptr error);
    void stopSucceeded(const std::shared_ptr<StopRun>&, const std::filesystem::path& url);
    void stopFailed(const std::shared_ptr<StopRun>&, std::exception_ptr error);
    void deliverStopOutcome(const StopRun&, RecordingCompletionOutcome);
    AutomationRecordingStopResult stopResult(std::optional<double> duration);

public:
    // Screenshots automation takes into projects of its own.
    static constexpr int screenshotEditorTimeoutMilliseconds = 3000;
    static constexpr int screenshotImageMaximumPolls = 100;
    // Refuses while a recording or a screenshot surface owns the screen, captures into the history,
    // opens the file as a new screenshot project owned by the session and waits up to 3000 ms for its
    // editor and then for its image; without an editor in time the result has no snapshot and the
    // session stays pending. A capture refused after the shutter leaves no file behind.
    void automationCaptureScreenshot(const AutomationScreenshotTarget&, SharedRecoveryProcessLease*,
        AutomationHandlerCompletion<AutomationScreenshotCaptureResult>) override;
    // Answers at once when the editor holds its image, else after the poll that finds it, and at the
    // latest after 100 polls of 50 ms; callers check the image themselves. `done` runs once.
    void automationWaitForScreenshotImage(const std::shared_ptr<EditorViewModel>&, std::function<void()> done);

private:
    using ScreenshotCaptureAnswer = std::function<void(std::optional<ScreenshotCaptureResult>, std::exception_ptr)>;
    void automationRunScreenshotCapture(const AutomationScreenshotTarget&, SharedRecoveryProcessLease*, ScreenshotCaptureAnswer);
    ScreenshotCaptureAnswer withOwnWindowsLeftOut(const AutomationScreenshotTarget&, ScreenshotCaptureAnswer);
    void automationCaptureWindowScreenshot(std::uint32_t windowID, const std::optional<WindowCaptureCrop>&, SharedRecoveryProcessLease*,
        ScreenshotCaptureAnswer);
    void automationPersistedCaptureURL(const ScreenshotCaptureResult&, std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)>);
    ScreenshotCapturing& screenshotService() const;
    void runCapture(const AutomationScreenshotTarget::Display&, SharedRecoveryProcessLease*, const ScreenshotCaptureAnswer&);
    void runCapture(const AutomationScreenshotTarget::MainDisplay&, SharedRecoveryProcessLease*, const ScreenshotCaptureAnswer&);
    void runCapture(const AutomationScreenshotTarget::Area&, SharedRecoveryProcessLease*, const ScreenshotCaptureAnswer&);
    void runCapture(const AutomationScreenshotTarget::Window&, SharedRecoveryProcessLease*, const ScreenshotCaptureAnswer&);
    void captureListedWindow(const X11ShareableContent&, std::uint32_t windowID, const std::optional<WindowCaptureCrop>&,
        const ScreenshotCaptureAnswer&);
    void removeRefusedCapture(const std::filesystem::path&);
    void openCapturedScreenshot(const AutomationScreenshotTarget&, const ScreenshotCaptureResult&, const std::filesystem::path& url,
        AutomationHandlerCompletion<AutomationScreenshotCaptureResult>);
    void pollForScreenshotImage(std::weak_ptr<EditorViewModel>, int sleeps, std::function<void()> done);

public:
    // Rendered preview frames of the session's editor: the screenshot as edited, or the video frame at
    // the requested time (else at 0), drawn off the main thread from copies and saved as a JPEG in the
    // project's preview folder. Changes neither the project nor the editor; an editor closed or
    // replaced before the frame is saved fails the call with noEditor and writes nothing.
    void automationRenderedPreview(std::optional<double> requestedTime, std::optional<double> requestedMaxWidth,
        AutomationHandlerCompletion<AutomationPreviewResult>) override;

    // Screenshot text, annotations and mosaic regions, each on the session's screenshot editor. Every
    // edit is one undo step of the editor, answered with the snapshot after it; refusals are editFailed
    // and change nothing.
    static constexpr int textRecognitionMaximumPolls = 300;
    // The session's editor once its image is there (or the image wait gave up); refuses a video, and
    // answers noEditor when the window store no longer gives this same editor for its session.
    void automationAnnotatableViewModel(AutomationHandlerCompletion<EditorViewModel*>);
    // Whether the window store still gives this very editor for its session.
    bool automationIsOpenEditor(const EditorViewModel&) const;
    // Starts a scan only when none runs and none completed, or the completed one could not read the image.
    void automationRecognizedText(AutomationHandlerCompletion<AutomationRecognizedTextResult>) override;
    // Answers at once after a completed scan, else after the poll that sees one; refuses after the
    // 300th poll of 50 ms without cancelling the editor's scan. `done` runs once.
    void automationWaitForTextRecognition(const std::shared_ptr<EditorViewModel>&, AutomationHandlerCompletion<AutomationDone> done);
    void automationAddAnnotation(const AutomationAnnotationRequest&, AutomationHandlerCompletion<AutomationProjectInfo>) override;
    // The identifier is matched trimmed and in either case, and echoed as sent when it names nothing.
    void automationRemoveAnnotation(const std::string& id, AutomationHandlerCompletion<AutomationProjectInfo>) override;
    void automationAddMosaicRegion(const AutomationRectInfo& rect, AutomationHandlerCompletion<AutomationProjectInfo>) override;
    void automationRemoveMosaicRegion(double index, AutomationHandlerCompletion<AutomationProjectInfo>) override;

    // Timed annotations of the video editor the router found. Kind names are exact here, unlike on a
    // screenshot. The user's unfinished edits are committed before the change, so a later refusal may
    // follow that commit; EditorPendingEditError passes unchanged when they cannot be.
    static VideoAnnotationTiming::Entrance automationVideoAnnotationEntrance(const AutomationVideoAnnotationRequest&);
    // The annotation part alone, without an editor; its trial geometry is discarded.
    static void automationValidateVideoAnnotation(const AutomationAnnotationRequest&);
    static VideoAnnotationTiming automationValidateVideoTiming(const AutomationVideoAnnotationRequest&, VideoAnnotationTiming::Entrance,
        EditorViewModel&);
    AutomationVideoAnnotationResult automationAddVideoAnnotation(const AutomationVideoAnnotationRequest&, EditorViewModel&) override;
    // The identifier exactly as sent, either case; only a timed annotation of a video is a target.
    AutomationVideoAnnotationResult automationRemoveVideoAnnotation(const std::string& id, EditorViewModel&) override;

private:
    void pollForTextRecognition(std::weak_ptr<EditorViewModel>, int steps, AutomationHandlerCompletion<AutomationDone> done);
    void automationEditScreenshot(std::function<void(EditorViewModel&)> edit, AutomationHandlerCompletion<AutomationProjectInfo>);

public:
    // Closing projects, and moving to the Trash the captures automation made and nobody adopted.
    // Both close paths throw AutomationProjectCloseRefusal before they change anything; every other
    // problem keeps the capture and says why in the result's reason.

    // What a discard did: moved to the Trash (with its new path), or why not.
    struct CaptureDiscardOutcome {
        bool discarded = false;
        std::optional<std::string> trashedPath;
        std::optional<std::string> reason;
        bool operator==(const CaptureDiscardOutcome&) const = default;
    };

    // With the production collaborators.
    AutomationProjectCloseResult automationCloseProject(const Uuid& projectID, bool discardCapture) override;
    // Closes the session's open editor without a save prompt, else acts on the facts frozen when its
    // window closed.
    AutomationProjectCloseResult automationCloseProject(const Uuid& projectID, bool discardCapture, const AutomationCloseEnvironment&);
    // The close of a session without an editor window.
    AutomationProjectCloseResult automationCloseCaptureOfGoneEditor(const Uuid& projectID, bool discardCapture, const AutomationCloseEnvironment&);
    // On every editor window close: whether the project was saved to a file and still reads the
    // capture, with the ledger's time, into the session's ledger entry; nothing without an entry.
    static void automationFreezeCaptureOwnershipFacts(const Uuid& projectID, const EditorViewModel*, AutomationCaptureOwnershipLedger&);
    // An image export holds a screenshot editor, a video export a video editor, or an automation
    // export runs.
    static bool automationEditorIsExporting(const EditorViewModel&);
    // The source image of a screenshot project (none while it has none), the source video otherwise.
    static std::optional<Url> automationCaptureSourceURL(const EditorViewModel&);
    static CaptureDiscardOutcome automationPerformCaptureDiscard(const AutomationCaptureDiscardPlan&, bool editorClosed,
        const AutomationCloseEnvironment&);
    // A trash that throws is logged and reported in the reason; one that moves nothing gives the
    // not-moved reason.
    static CaptureDiscardOutcome automationTrashedResult(std::string_view notMovedReason, const std::function<std::optional<std::filesystem::path>()>& trash);

private:
    AutomationProjectCloseResult finishProjectClose(const Uuid& projectID, AutomationCaptureDiscardPlan, bool closed, bool alreadyClosed,
        const AutomationCloseEnvironment&);

public:
    // Opening files for agents: a project package, or an image or movie imported into a new project.
    // Each refuses while a recording or a screenshot surface owns the screen.
    static constexpr int openedFileEditorTimeoutMilliseconds = 3000;
    // Holds the file from every export and save until it answers, and binds the session to the editor
    // that shows it: pinned once its model exists, else still awaiting its registration.
    void automationOpenFile(const std::string& path, AutomationHandlerCompletion<AutomationOpenedFile>) override;
    // Loads the package and shows it; the session of its editor. Throws busy, or openFailed with the
    // load error's description (a handled "open" failure) or when no editor shows it.
    Uuid automationOpenProjectBundle(const Url& at);
    // Whether a readable image or a movie can be imported: the image decodes, the movie has a moving
    // picture and a length above 0. The file is read on the worker pool; `done` runs on the main thread.
    void automationValidateImportableMedia(const Url& at, AutomationHandlerCompletion<AutomationDone> done);

private:
    struct OpenRun;
    void importOpenedMedia(const std::shared_ptr<OpenRun>&);
    void openedEditor(const std::shared_ptr<OpenRun>&, const std::optional<Uuid>& sessionID);
    void bindOpenedEditor(const std::shared_ptr<OpenRun>&, const Uuid& projectID);

public:
    // Status details and recording targets. Each reads afresh: nothing is kept between requests.

    // The version, then the screen-recording, accessibility and microphone states; never fails and
    // never asks the user anything.
    AutomationStatusDetails automationStatusDetails() override;
    // The details' questions to the display and the sound server are put first, and answered after
    // the status is read: the servers work on them meanwhile.
    StatusWithDetails automationStatusWithDetails() override;
    // The dictionary's short version string when it is text that is not empty, else "unknown". The
    // status and ping replies both name it.
    static std::string automationAppVersion();
    static std::string automationAppVersion(const BundleInfoDictionary&);
    // Fails with recorder, the listing's description as its text.
    void automationDisplayTargets(AutomationHandlerCompletion<std::vector<AutomationRecordingTargets::DisplayTarget>>) override;
    void automationWindowTargets(const AutomationTargetFilter&, AutomationHandlerCompletion<AutomationRecordingTargets::WindowListing>) override;
    // A rectangle in global top-left points in the window system's bottom-left space, flipped against
    // the main screen's frame; refuses with invalidTarget what is not finite or has no area.
    AutomationRectInfo automationCocoaRect(const AutomationRectInfo& topLeft) override;
    static AutomationRectInfo automationCocoaRect(const AutomationRectInfo& topLeft, const Rect& mainScreenFrameInGlobalNS);

    // Aspect, crop, undo history and the keystroke overlay of the session's editor. Every argument is
    // checked before anything changes; each change is one undo step of the editor, answered with the
    // project snapshot. Choice names are matched trimmed and without regard to letter case.

    // How long the framing commands wait for the editor to measure its source: 20 looks 0.1 s apart.
    static constexpr int sourceAspectRatioAttempts = 20;
    static constexpr double sourceAspectRatioInterval = 0.1;
    // Each side a crop keeps must be larger than this fraction of the frame.
    static constexpr double minimumCropFraction = 0.01;
    // With "cover", waits for the source's shape before the preset is even looked at.
    void automationSetAspect(const std::optional<std::string>& preset, const std::optional<std::string>& fit,
        AutomationHandlerCompletion<AutomationProjectInfo>) override;
    AutomationProjectInfo automationSetAspect(const std::optional<std::string>& preset, const std::optional<std::string>& fit, EditorViewModel&);
    static ExportPreset automationAspectPreset(const std::string& text);
    static AutomationAspectFit automationAspectFit(const std::optional<std::string>& text);
    // Looks up to `attempts` times, `interval` seconds apart on the executor's continuous clock, and
    // answers once the source's shape is known or after the last pause, without looking again. Never
    // fails while the editor lives; answers noEditor once it has gone.
    void automationAwaitSourceAspectRatio(EditorViewModel&, int attempts, double interval, AutomationHandlerCompletion<AutomationDone>) override;
    AutomationProjectInfo automationSetCrop(const AutomationCropRequest&, EditorViewModel&) override;
    // The rectangle standardised and clipped to the frame; refuses what is not finite, has no area,
    // starts outside the frame or keeps too little of it.
    static Rect automationCropRect(const AutomationRectInfo&);
    static CropRatioPreset automationCropRatio(const std::string& text);
    // Each step a separate undo or redo, as the menus do them; no grouping of its own.
    AutomationHistoryResult automationHistory(AutomationHistoryAction, int steps, EditorViewModel&) override;
    // May commit an unfinished inline edit before it refuses or changes anything else.
    AutomationProjectInfo automationSetKeystrokes(const AutomationKeystrokeRequest&, EditorViewModel&) override;
    static void automationRequireRecordedKeystrokes(const EditorViewModel&);

    // Caption generation jobs, each claimed under an identifier its agent chose. A claim consumes the
    // identifier for the rest of the run, whatever becomes of the job; the records stay in the session
    // for later status requests and are never removed.
    static constexpr std::size_t captionJobCapacity = 1024;
    // How long a job waits for a usable speech model, looking again this often, and how long it gives
    // the editor to load its caption sources; seconds on the executor's continuous clock.
    static constexpr double captionModelWaitSeconds = 10.0;
    static constexpr double captionModelPollSeconds = 0.05;
    static constexpr double captionSourcePreparationTimeout = 10.0;
    // Throws AutomationCaptionJobError: consumed for an identifier this project used, identityMismatch
    // for one of another project, capacity once the session holds 1024 jobs.
    std::shared_ptr<AutomationCaptionJobRecord> automationClaimCaptionJob(const Uuid& projectID, const Uuid& jobID);
    // Claims the job and answers its record once its preparation has ended: generation started, or the
    // job failed or was cancelled, as the record says. Only a refused claim fails the call.
    void automationStartCaptionJob(const Uuid& projectID, const Uuid& jobID, AutomationHandlerCompletion<std::shared_ptr<AutomationCaptionJobRecord>>) override;
    // With the production dependencies when none are given.
    void automationStartCaptionJob(const Uuid& projectID, const Uuid& jobID, std::optional<AutomationCaptionJobDependencies>,
        AutomationHandlerCompletion<std::shared_ptr<AutomationCaptionJobRecord>>);
    // Throws AutomationCaptionJobError::unknown unless the job was claimed for this project.
    std::shared_ptr<AutomationCaptionJobRecord> automationCaptionJob(const Uuid& projectID, const Uuid& jobID) override;
    // The code of a refused job request, else the editor's code of a generation failure.
    static std::string captionJobFailureCode(const std::exception_ptr&);
    // The same for the refusal the router is handling: the ledger's by its type, any other by the
    // error in flight, which keeps its whole type; another error outside of its handling is unknown.
    std::string captionJobFailureCode(const std::exception& error) override;
    // The job's ways into the application: the project's editor as the session finds it, checked
    // against the window store's registration, the editor's speech setup, source preparation and
    // generation. They hold the state weakly.
    AutomationCaptionJobDependencies automationCaptionJobDependencies(const Uuid& projectID);
    // Ends without an error once the setup's store (the shared one when none is given) has a usable
    // model; fails with TranscriptionStartError modelMissing once it knows it has none, modelNotReady
    // once a check ended without loading or after 10 s of waiting, CancellationError when stopped.
    // Starts a check when none ended and no store operation runs. `done` runs once, on the executor.
    static void automationAwaitCaptionModels(std::shared_ptr<TranscriptionSetup>, MainExecutor&, std::stop_token,
        std::function<void(std::exception_ptr)> done);

    // Caption edits, the SRT export and caption pages, for video projects only. Refusals are editFailed
    // unless they are the editor's own.

    // The byte limit of one coded caption page, one byte under the 16 MiB reply limit.
    static constexpr std::int64_t captionPageByteLimit = 16'777'215;
    // Writes an SRT document to a file, throwing what its writer's failures are.
    using CaptionSRTWriting = std::function<void(const CaptionSRTDocument&, const std::filesystem::path&)>;
    // One operation of the editor, as one undo step of its own, answered with the snapshot afterwards.
    // The text of "set_text" and "add" is checked again here; the editor's refusal passes unchanged.
    AutomationCaptionEditResult automationEditCaptions(const CaptionOperation&, EditorViewModel&) override;
    // With the system writer: CaptionSRTWriter under a lease of the shared output-path registry.
    AutomationCaptionExportResult automationExportCaptions(const std::string& path, EditorViewModel&) override;
    static CaptionSRTWriting automationSystemCaptionWriter();
    // Checks and normalises the path and its destination, requires captions before and after the
    // pending edits are committed, then writes; nothing is written before a refusal. A write that could
    // not be confirmed throws AutomationCaptionExportUnknown with the normalised path.
    static AutomationCaptionExportResult automationExportCaptions(const std::string& path, EditorViewModel&, const CaptionSRTWriting&);
    // Refuses a destination inside a project package or the application's data or settings folders,
    // judged on the path as written and with its folder's links resolved, and anything already there
    // that is not a regular file: the atomic replacement would destroy it.
    static void automationRequireCaptionExportDestination(const std::string& normalizedPath);
    // The offset and limit come checked by the router; asynchronous only through the editor lookup.
    void automationCaptionPage(std::int64_t offset, std::int64_t limit, AutomationHandlerCompletion<AutomationCaptionReadback::Page>) override;

private:
    using EditorLookup = std::function<std::shared_ptr<EditorViewModel>(const EditorWindowStoring&)>;

    explicit AppStateAutomation(Environment);

    void waitForEditor(EditorLookup, int timeoutMilliseconds, EditorWait done);
    void pollForEditor(EditorLookup, int timeoutMilliseconds, int elapsedMilliseconds, EditorWait done);
};

}
