#pragma once

#include "app/editor/export/automation/AutomationExportPhase.h"
#include "app/editor/export/automation/AutomationExportReservation.h"
#include "app/editor/export/ExportReadinessNotice.h"
#include "app/editor/export/ExportRecoveryReviewSink.h"
#include "app/editor/export/runs/ImageExportOwnershipState.h"
#include "app/editor/export/ImageExportRunSnapshot.h"
#include "app/editor/export/VideoExportDefaultField.h"
#include "app/editor/export/VideoExportDefaultsBaseline.h"
#include "app/editor/export/runs/VideoExportLease.h"
#include "app/editor/export/runs/VideoExportOwnershipState.h"
#include "app/editor/export/VideoExportRenderPlan.h"
#include "app/model/annotations/MosaicStyle.h"
#include "app/model/export/ExportEncoding.h"
#include "app/model/export/ExportSettings.h"
#include "app/model/export/VideoExportDefaults.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/exports/ExportSizeMeasuring.h"
#include "app/storage/exports/ImageExporting.h"
#include "app/storage/exports/VideoExporting.h"
#include "platform/fs/Url.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrovane {

class EditorCore;
class ExportOutputPathSlot;
class SharedRecoveryProcessLease;
class TextClipboard;
class UserDefaults;
struct VideoExportRunSnapshot;

// An editor's exports: the export sheet's settings and what the sheet shows of them (formats, file
// names, sizes, estimates and notices), its session and the remembered video export defaults, the
// image and video runs under their leases (the sheet's, the clipboard copy's and automation's), and
// the output path of the run in flight. Main thread only, owned by its editor.
class EditorExports {
public:
    // What the exports need of the machine.
    struct Services {
        std::shared_ptr<UserDefaults> userDefaults;
        // Runs work off the main thread.
        std::function<void(std::function<void()>)> runInBackground;
        // A new image exporter for each image run (sheet, clipboard or automation) and a new video
        // exporter for each automation video run; without one such a run cannot start and ends with
        // "Couldn’t start exporting".
        std::function<std::shared_ptr<ImageExporting>()> makeImageExporter;
        std::function<std::shared_ptr<VideoExporting>()> makeVideoExporter;
        // What weighs a video's export while the sheet shows it; without one the sheet shows the
        // estimates of ExportEncoding's formulas.
        std::function<std::shared_ptr<ExportSizeMeasuring>()> makeExportSizeMeasurer;
        // Where files kept for recovery by exports and copies are listed; the application's recovery
        // review store when empty.
        ExportRecoveryReviewSink recoveryReview;
        // Where a copied picture goes.
        std::shared_ptr<TextClipboard> textClipboard;
        // The scratch folder the clipboard's temporary files live under; this user's own
        // (Paths::scratchDirectory()) when empty.
        std::filesystem::path temporaryDirectory;
        // The wall clock that dates clipboard files; the system's when empty.
        std::function<Iso8601::Instant()> now;
    };

    // What the exports need of the rest of their editor.
    class Host {
    public:
        virtual ~Host() = default;
        // The source's size in pixels and whether it has sound; none and false while unknown.
        virtual std::optional<Size> sourcePixelSize() const = 0;
        virtual bool hasAudioTrack() const = 0;
        // The source's duration: the probed one, else the one the player reported; none while unknown.
        virtual std::optional<double> sourceDuration() const = 0;
        // The screenshot as the editor shows it; none until it is decoded.
        virtual std::shared_ptr<const QImage> sourceImage() const = 0;
        // The canvas aspect the content is exported at.
        virtual ExportPreset exportPreset() const = 0;
        // The mosaic regions of a screenshot and the look of every mosaic.
        virtual std::vector<Rect> mosaicRegions() const = 0;
        virtual double mosaicBlockSize() const = 0;
        virtual MosaicStyle mosaicStyle() const = 0;
        // Whether recognised text is selected, and copying it; false when nothing was copied.
        virtual bool hasSelectedRecognizedText() const = 0;
        virtual bool copySelectedRecognizedText(SharedRecoveryProcessLease*) = 0;
        // Measures the source off the main thread and publishes what it finds; then, on the main
        // thread and only while the editor lives, runs the continuation.
        virtual void probeSourceMedia(std::stop_token cancellation, std::function<void()> then) = 0;
        // Runs the closure on the main thread after the delay, in place of one still waiting; never
        // once the editor is gone.
        virtual void replaceFeedbackExpiry(double seconds, std::function<void()> expire) = 0;
    };

    EditorExports(EditorCore&, Host&, Services);
    ~EditorExports();
    EditorExports(const EditorExports&) = delete;
    EditorExports& operator=(const EditorExports&) = delete;

    // The export sheet's settings.
    PublishedProperty<bool>& showExportSheet() { return m_showExportSheet; }
    const PublishedProperty<bool>& showExportSheet() const { return m_showExportSheet; }
    PublishedProperty<ExportFormat>& exportFormat() { return m_exportFormat; }
    const PublishedProperty<ExportFormat>& exportFormat() const { return m_exportFormat; }
    PublishedProperty<double>& jpegQuality() { return m_jpegQuality; }
    const PublishedProperty<double>& jpegQuality() const { return m_jpegQuality; }
    PublishedProperty<GIFLoopMode>& gifLoopMode() { return m_gifLoopMode; }
    const PublishedProperty<GIFLoopMode>& gifLoopMode() const { return m_gifLoopMode; }
    PublishedProperty<double>& exportVideoQualityPercent() { return m_exportVideoQualityPercent; }
    const PublishedProperty<double>& exportVideoQualityPercent() const { return m_exportVideoQualityPercent; }
    PublishedProperty<double>& exportGifQualityPercent() { return m_exportGifQualityPercent; }
    const PublishedProperty<double>& exportGifQualityPercent() const { return m_exportGifQualityPercent; }
    PublishedProperty<ExportResolution>& exportResolution() { return m_exportResolution; }
    const PublishedProperty<ExportResolution>& exportResolution() const { return m_exportResolution; }
    PublishedProperty<ImageExportScalePreset>& imageExportScalePreset() { return m_imageExportScalePreset; }
    const PublishedProperty<ImageExportScalePreset>& imageExportScalePreset() const { return m_imageExportScalePreset; }
    PublishedProperty<std::int64_t>& imageExportWidthPx() { return m_imageExportWidthPx; }
    const PublishedProperty<std::int64_t>& imageExportWidthPx() const { return m_imageExportWidthPx; }
    PublishedProperty<std::string>& exportFilename() { return m_exportFilename; }
    const PublishedProperty<std::string>& exportFilename() const { return m_exportFilename; }
    PublishedProperty<bool>& isCopyingToClipboard() { return m_isCopyingToClipboard; }
    const PublishedProperty<bool>& isCopyingToClipboard() const { return m_isCopyingToClipboard; }
    PublishedProperty<std::optional<std::string>>& copyFeedback() { return m_copyFeedback; }
    const PublishedProperty<std::optional<std::string>>& copyFeedback() const { return m_copyFeedback; }
    // The sheet's session: its identifier, and the default fields the user changed in it by hand.
    const Uuid& exportSheetSessionID() const { return m_exportSheetSessionID; }
    const std::optional<Uuid>& exportSheetManuallyEditedSessionID() const { return m_exportSheetManuallyEditedSessionID; }
    const std::set<VideoExportDefaultField>& exportSheetEditedVideoDefaultFields() const { return m_exportSheetEditedVideoDefaultFields; }
    // Who may run an export now; views and automation take and give back their leases here.
    ImageExportOwnershipState& imageExportOwnership() { return m_imageExportOwnership; }
    const ImageExportOwnershipState& imageExportOwnership() const { return m_imageExportOwnership; }
    VideoExportOwnershipState& videoExportOwnership() { return m_videoExportOwnership; }
    const VideoExportOwnershipState& videoExportOwnership() const { return m_videoExportOwnership; }
    // The exporter of the image run in flight; what keeps it alive until its result is delivered.
    std::shared_ptr<ImageExporting>& imageExporter() { return m_imageExporter; }
    // The automation export's phase, its exporter, lease and the identifier of its latest run.
    AutomationExportPhase& automationExportPhase() { return m_automationExportPhase; }
    const AutomationExportPhase& automationExportPhase() const { return m_automationExportPhase; }
    const std::shared_ptr<VideoExporting>& automationVideoExporter() const { return m_automationVideoExporter; }
    const std::optional<VideoExportLease>& automationVideoExportLease() const { return m_automationVideoExportLease; }
    std::uint64_t automationExportRunID() const { return m_automationExportRunID; }
    // The output path of the export this editor runs.
    ExportOutputPathSlot& outputPath() { return *m_outputPath; }
    const ExportOutputPathSlot& outputPath() const { return *m_outputPath; }

    // Takes the settings the project last exported with; for a video, the stored defaults the user
    // chose by hand fill in what the project lacks.
    void takeExportSettings();
    // Exports.
    bool isVideoExportBusy() const;
    // Whether the export of this project's kind runs: a video export's lease for a video, an image
    // export's (or clipboard copy's) lease for a screenshot.
    bool isExportBusy() const;
    // Shows the text on the Copy button for 2 s after the last call.
    void showCopyFeedback(const std::string& text);

    // The export sheet's settings and what it reads from them: the format that fits the media kind,
    // the output file name, the pixel size of an exported image and the export profiles; the render plan
    // of each video resolution, the size estimates and the sheet's notices. Every read recomputes from
    // the current state; nothing is cached.
public:
    // PNG or JPEG for a screenshot, MP4 or GIF for a video: the current format when it fits, else PNG
    // or MP4.
    ExportFormat exportFormatForMediaKind() const;
    // Writes the fitting format only when it differs, so an unchanged value announces nothing.
    void normalizeExportFormatForMediaKind();
    // The typed file name without surrounding white space; the project's name when nothing is left.
    std::string resolvedExportFilenameBase() const;
    // A blank file name becomes the project's name; a name with text keeps its surrounding spaces.
    void repairExportFilenameIfNeeded();
    // The base a save panel proposes: a screenshot's image export adds "@" and the scale token, unless
    // the base already ends with it.
    std::string suggestedExportFilenameBase(ExportFormat format) const;
    // The scale of an image export for a file name ("2x", "0.5x", "0.67x"); none within 0.01 of 1.
    std::optional<std::string> imageExportScaleTokenForFilename() const;
    // The styled image (background, padding, device frame) of a source that size, at scale 1.
    Size imageRenderSize(Size sourceSize, ExportPreset preset) const;
    // The scale held so that the image's longer side stays within 8192 pixels and its area within
    // 48,000,000; never below 0.01, and 1 for a scale that is not a finite number above 0.
    static double clampedImageExportScale(double scale, Size baseRenderSize);
    // The scale an image export renders with; 1 until the source size is known.
    double imageExportResolutionScaleForExport() const;
    // The size of the exported image at a preset (`custom` takes imageExportWidthPx) or at a width;
    // none until the source size is known.
    std::optional<Size> imageExportedPixelSize(ImageExportScalePreset preset) const;
    std::optional<Size> imageExportedPixelSize(std::int64_t customWidthPx) const;
    // Shows the width a non-custom preset exports at in imageExportWidthPx; a custom width stays.
    void syncImageExportWidthFromPreset();
    void applyImageExportProfile(ImageExportProfile);
    // The exported size of the profile's preset as "3840×2160"; none until the source size is known.
    std::optional<std::string> pixelDimensions(ImageExportProfile) const;
    VideoExportProfile currentVideoExportProfile() const;
    GIFExportProfile currentGIFExportProfile() const;
    // Set the resolution, then the quality; only for a video project. Not an edit of the sheet's user.
    void applyVideoExportProfile(VideoExportProfile);
    void applyGIFExportProfile(GIFExportProfile);

    // None until the source size is known.
    std::optional<VideoExportRenderPlan> videoExportRenderPlan(ExportResolution) const;
    // "1920×1080 (1080p)"; the scale alone ("0.67x") until the source size is known. "Original" is the
    // recording's own size, "Card at original scale" a larger picture that frames it at its own scale;
    // a class names the one choice nearest it, and no two choices read alike.
    std::string videoResolutionMenuLabel(ExportResolution) const;
    // The localized "Original" for `one`, else the class the size lies within a twentieth of ("4K" …
    // "360p") or the scale.
    static std::string videoResolutionUserLabel(ExportResolution, Size renderSize);
    // Seconds of the edited timeline with the clips cut at the source duration; the uncut sum when the
    // duration is unusable or no clip lies inside it.
    double estimatedTimelineDuration(double clampedToSourceDuration) const;
    // 16,000 bytes a second of audible audio; 0 without a track, muted or at volume 0.
    std::int64_t estimatedMP4AudioBytes(double seconds) const;
    // Byte ranges; none without the render plan of the resolution. Counts beyond the 64-bit range
    // saturate.
    std::optional<ExportEncoding::IntegerRange> estimatedVideoFileSizeRange(ExportResolution resolution, double qualityPercent) const;
    std::optional<ExportEncoding::IntegerRange> estimatedGifFileSizeRange(ExportResolution resolution, double qualityPercent) const;
    // The range of the current settings; none for an image format.
    std::optional<ExportEncoding::IntegerRange> estimatedFileSizeRange() const;
    // "~" and the upper bound as a file size ("~22.8 MB").
    static std::optional<std::string> formatEstimatedFileSize(const std::optional<ExportEncoding::IntegerRange>&);

    // Estimates from the recording's own pictures: while the sheet is shown, a trial export of a few
    // sampled stretches weighs the current settings and the three profiles of the format, one trial
    // at a time, and its figure takes the formula's place. The sheet asks for the trials whenever it
    // refreshes (a trial no longer wanted is cancelled, and none runs beside a video export) and
    // stops them when it closes, which also forgets what they measured.
    void refreshExportSizeTrials();
    void stopExportSizeTrials();
    // The measured range (its two ends alike, a movie's sound included) once the trial has weighed those
    // settings, else the formula's; none without the render plan.
    std::optional<ExportEncoding::IntegerRange> refinedFileSizeRange(ExportFormat, ExportResolution, double qualityPercent) const;
    // Whether a trial is still to weigh those settings (or the current ones).
    bool isEstimatingFileSize(ExportFormat, ExportResolution, double qualityPercent) const;
    bool isEstimatingFileSize() const;
    // What the sheet shows of an estimate: "Estimating…" until the trial has weighed the settings,
    // then the figure as formatEstimatedFileSize writes it; none without the render plan.
    std::optional<std::string> estimatedFileSizeText(ExportFormat, ExportResolution, double qualityPercent) const;
    static constexpr const char* estimatingText = "Estimating\u2026";
    // Present while a GIF would exceed the frame or pixel budget; the export is refused then.
    std::optional<std::string> exportLimitWarningMessage() const;
    std::optional<std::string> gifAudioDropNoticeMessage() const;
    std::optional<ExportReadinessNotice> exportReadinessNotice() const;

private:
    // The name in the menu label of a choice whose plan is known.
    std::string videoResolutionChoiceLabel(ExportResolution, const VideoExportRenderPlan&) const;
    // The image render size of the source for the current aspect; none while the source size is unknown
    // or the render has no width.
    std::optional<Size> baseImageRenderSize() const;
    std::optional<double> imageExportScale(ImageExportScalePreset) const;
    // The image render size of the source at the scale, for the current aspect.
    Size exportedImageSize(double scale) const;
    void applyExportQualitySettings(const ExportQualitySettings&, PublishedProperty<double>& qualityPercent);
    // "W×H" of the whole pixels, saturated.
    static std::string pixelDimensionsText(Size);
    static Size scaledSize(Size, double scale);
    double uncutTimelineDuration() const;
    // The duration every estimate and the GIF limit use: at least 0.1 s.
    double estimatedExportDuration() const;
    bool hasAudibleAudio() const;
    std::optional<ExportEncoding::IntegerRange> estimatedGifFileSizeRange(double pixels, double qualityPercent) const;
    // The card's preset is part of what a trial measured: another preset gives another picture.
    struct SizeTrialKey {
        ExportFormat format;
        ExportResolution resolution;
        double qualityPercent;
        ExportPreset preset;
        auto operator<=>(const SizeTrialKey&) const = default;
    };
    SizeTrialKey sizeTrialKey(ExportFormat, ExportResolution, double qualityPercent) const;
    // The settings the sheet shows estimates of: the current ones, then the format's three profiles.
    std::vector<SizeTrialKey> wantedSizeTrials() const;
    bool measuresExportSizes() const;
    void startSizeTrial(const SizeTrialKey&);
    // Video exports: the export sheet's session, the runs and the remembered video export defaults.
public:
    // The sheet's five export values as one.
    VideoExportDefaultsBaseline currentVideoExportDefaultsBaseline() const;
    // Records fields the user is about to change in the sheet session (the current one when none is
    // given); an empty set or a session that is no longer current changes nothing.
    void markExportSheetSettingsEdited(const std::set<VideoExportDefaultField>& fields, std::optional<Uuid> sessionID = std::nullopt);
    // Starts a session of the sheet: a new identifier, and no edited fields; returns the identifier.
    Uuid beginExportSheetSession();
    // Ends the session when it is the current one: a new identifier, and no edited fields.
    void endExportSheetSession(std::optional<Uuid> sessionID);

    // Commits every pending edit before a video export. Throws CaptionOutputError::unfinishedCaptionEdit
    // when the caption being typed refuses, EditorPendingEditError::unfinishedEdit for any other refusal.
    void prepareCaptionInputForVideoExport();
    // Records a successful run's settings in the project's last-export fields: five assignments of the
    // project, which mark it unsaved but file no undo step.
    void applySuccessfulVideoExportMetadata(const VideoExportRunSnapshot&);

    // Remembered video export defaults. A value is missing when neither the project's last export nor
    // the stored defaults give it; only missing values are filled in with the recommended ones, and
    // only while the sheet session is current and nothing changed since its baseline was taken.
    bool needsRecommendedVideoExportDefaults(ExportFormat, const std::optional<StoredVideoExportDefaults>& storedGlobalDefaults) const;
    bool canApplyVideoExportDefaults(const Uuid& sessionID, const VideoExportDefaultsBaseline&) const;
    // True when only the format moved to GIF since the baseline, the GIF quality perhaps already set to
    // the recommended one.
    bool canApplyVideoExportDefaultsAfterFormatSwitchToGIF(const Uuid& sessionID, const VideoExportDefaultsBaseline&) const;
    void applyVideoExportDefaultsIfNeeded(const Uuid& sessionID, const VideoExportDefaultsBaseline&,
        const std::optional<StoredVideoExportDefaults>& storedGlobalDefaults);
    // Without a session, the current one.
    void applyGIFExportDefaultsIfNeeded(std::optional<Uuid> sessionID, const VideoExportDefaultsBaseline&,
        const std::optional<StoredVideoExportDefaults>& storedGlobalDefaults);
    // When the sheet opens on a video: fills in the missing values, first probing the source on a
    // worker when its size is needed and unknown. The probe's metrics are published on the main thread
    // even when the preparation was stopped meanwhile; a stopped preparation fills in nothing.
    void prepareVideoExportDefaultsIfNeeded(const Uuid& sessionID, const VideoExportDefaultsBaseline&,
        std::optional<StoredVideoExportDefaults> storedGlobalDefaults, std::stop_token cancellation = {});
    // Completes a successful export: a sheet run's lease is released here, before anything is stored;
    // then the fields edited in the run's session are stored with the run's values, the others kept.
    // False, with nothing stored, for a screenshot, without a session, for a lease that is not the
    // active one of that session, and without a lease for a session that is not current and marked.
    bool persistVideoExportDefaults(const VideoExportDefaultsBaseline& settings, const std::set<VideoExportDefaultField>& editedFields,
        std::optional<Uuid> sessionID, std::optional<VideoExportLease> completingExportLease, UserDefaults&);

private:
    // The part of the preparation after the probe, on the main thread.
    void finishVideoExportDefaultsPreparation(const Uuid& sessionID, const VideoExportDefaultsBaseline&,
        const std::optional<StoredVideoExportDefaults>& storedGlobalDefaults, const std::stop_token& cancellation);

    // Image export runs: one at a time per editor, whoever starts it (the export sheet, a clipboard
    // copy, automation), each under an image export lease and from a frozen snapshot.
public:

    // Hands the snapshot to a new exporter under the lease. False, calling nothing, without the
    // lease or while a run of this editor is in flight; false after the completion has already run
    // (with imageNotLoaded, or exportSessionCreationFailed without an exporter) and the lease has
    // ended. Progress reaches the handler on the main thread only while the lease is held; the
    // completion runs before the lease is released, and not at all once the lease has ended.
    bool startImageExport(const ImageExportLease&, const ImageExportRunSnapshot&, ExportPreset, ExportFormat, double resolutionScale,
        const Url& outputURL, const std::optional<ExportOutputPathRegistry::Lease>& outputPathLease, std::function<void(double)> progressHandler,
        ImageExporting::Completion completion);
    // Stops the lease's run, or gives back a lease with no run started; false for a lease that is not
    // the active one and for a run that can no longer be cancelled (its result then ends the lease).
    bool cancelImageExport(const ImageExportLease&);
    // The settings a successful file export ran with, into the project's eight last-export fields:
    // one project assignment each, no undo step.
    void recordSuccessfulImageExport(const ImageExportRunSnapshot&);

    // The Copy button: the selected recognised text, else the edited screenshot rendered as a PNG
    // into this process's clipboard folder and put on the clipboard as PNG, TIFF and the file. True
    // when text was copied or the render started. Feedback goes through showCopyFeedback().
    bool copyToClipboard(SharedRecoveryProcessLease* sharedRecoveryProcessLease);
    // Only the selected recognised text. True also when the lease refused, since the key press was
    // handled then; false when there is nothing to copy.
    bool copySelectedRecognizedText(SharedRecoveryProcessLease* sharedRecoveryProcessLease);
    // A failed clipboard render: its kept files are listed for review (true when that started). The
    // render committed no file, so nothing is removed.
    static bool finishClipboardImageExportFailure(const std::exception_ptr& error, const ExportRecoveryReviewSink&);
    static constexpr const char* copiedFeedback = "Copied!";
    static constexpr const char* copyFailedFeedback = "Couldn’t copy";
    static constexpr double clipboardFileMaxAge = 86400;
    static constexpr std::size_t clipboardFileMaxCount = 32;

private:
    // The five settings every successful export records, one project assignment each.
    void recordLastExportSettings(const VideoExportDefaultsBaseline&);
    ExportRecoveryReviewSink recoveryReviewSink() const;
    // Steps of the copy: the temporary file's location, or none after showing the failure.
    std::optional<std::filesystem::path> prepareClipboardFile(SharedRecoveryProcessLease*);
    bool startClipboardRender(const std::filesystem::path& file, ExportPreset, SharedRecoveryProcessLease*);
    // The render's result: on success the payload is built off the main thread and written back on it.
    static void finishClipboardRender(const std::weak_ptr<EditorExports>&, SharedRecoveryProcessLease*, std::optional<ExportedFile>,
        std::exception_ptr);

    // Automation exports: reserve the slot, start the run, follow its phase, cancel it.
public:
    using RecoveryRequired = std::function<void(const std::exception&)>;


    // Each throws AutomationExportError, the recovery lease's error or the pending-edit error. A
    // reserve changes no phase and stores no run identifier; a refused start leaves the caller its
    // reservation and output-path lease to release.
    AutomationVideoExportReservation reserveAutomationVideoExport(SharedRecoveryProcessLease* sharedRecoveryProcessLease);
    AutomationImageExportReservation reserveAutomationImageExport(SharedRecoveryProcessLease* sharedRecoveryProcessLease);
    std::uint64_t startAutomationVideoExport(const Url& outputURL, const AutomationVideoExportReservation&,
        const ExportOutputPathRegistry::Lease& outputPathLease, SharedRecoveryProcessLease* sharedRecoveryProcessLease);
    std::uint64_t startAutomationImageExport(const Url& outputURL, const AutomationImageExportReservation&,
        const ExportOutputPathRegistry::Lease& outputPathLease, SharedRecoveryProcessLease* sharedRecoveryProcessLease);
    // True when it stopped the running automation export; the phase becomes `cancelled`.
    bool cancelAutomationExport();
    // The completion of an image run: the outcome, then on success the snapshot's settings recorded,
    // then the output path released. Without a recovery closure, kept files go to the review sink.
    ImageExporting::Completion automationImageExportCompletion(std::uint64_t runID, const ExportOutputPathRegistry::Lease& outputPathLease,
        const ImageExportRunSnapshot& snapshot, RecoveryRequired onRecoveryRequired = {});

private:
    std::function<void(double)> automationExportProgressHandler(std::uint64_t runID);
    bool finishAutomationExport(std::uint64_t runID, const std::optional<ExportedFile>&, const std::exception_ptr&, const RecoveryRequired&);
    void finishAutomationVideoExport(std::uint64_t runID, const ExportOutputPathRegistry::Lease&, const VideoExportRunSnapshot&,
        const std::optional<ExportedFile>&, const std::exception_ptr&);
    // The proposed identifier of the next run: wrapping, not stored.
    std::uint64_t nextAutomationExportRunID() const { return m_automationExportRunID + 1; }

    // The snapshots freeze what a run reads of the editor: the project, the picture and its mosaic
    // through the core and the host, the settings from here.
    friend struct ImageExportRunSnapshot;
    friend struct VideoExportRunSnapshot;

    EditorCore& m_core;
    Host& m_host;
    Services m_services;
    PublishedProperty<bool> m_showExportSheet;
    PublishedProperty<ExportFormat> m_exportFormat;
    PublishedProperty<double> m_jpegQuality;
    PublishedProperty<GIFLoopMode> m_gifLoopMode;
    PublishedProperty<double> m_exportVideoQualityPercent;
    PublishedProperty<double> m_exportGifQualityPercent;
    PublishedProperty<ExportResolution> m_exportResolution;
    PublishedProperty<ImageExportScalePreset> m_imageExportScalePreset;
    PublishedProperty<std::int64_t> m_imageExportWidthPx;
    PublishedProperty<std::string> m_exportFilename;
    PublishedProperty<bool> m_isCopyingToClipboard;
    PublishedProperty<std::optional<std::string>> m_copyFeedback;
    Uuid m_exportSheetSessionID = Uuid::random();
    std::optional<Uuid> m_exportSheetManuallyEditedSessionID;
    std::set<VideoExportDefaultField> m_exportSheetEditedVideoDefaultFields;
    std::optional<VideoExportLease> m_automationVideoExportLease;
    std::uint64_t m_automationExportRunID = 0;
    ImageExportOwnershipState m_imageExportOwnership;
    VideoExportOwnershipState m_videoExportOwnership;
    std::shared_ptr<ImageExporting> m_imageExporter;
    AutomationExportPhase m_automationExportPhase;
    std::shared_ptr<VideoExporting> m_automationVideoExporter;
    std::unique_ptr<ExportOutputPathSlot> m_outputPath;
    std::shared_ptr<ExportSizeMeasuring> m_sizeMeasurer;
    // What each trial weighed, a movie's sound included; none where the trial failed.
    std::map<SizeTrialKey, std::optional<std::int64_t>> m_measuredSizes;
    std::optional<SizeTrialKey> m_sizeTrialInFlight;
    // Counts the trials' results, so that views follow them.
    PublishedProperty<std::uint64_t> m_measuredSizesRevision;
};

}
