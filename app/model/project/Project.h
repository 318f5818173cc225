#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/MosaicStyle.h"
#include "app/model/captions/CaptionAppearance.h"
#include "app/model/captions/TranscriptDocument.h"
#include "app/model/coding/CodableRect.h"
#include "app/model/coding/RGBAColor.h"
#include "app/model/export/ExportSettings.h"
#include "app/model/look/ContentBorderRecipe.h"
#include "app/model/look/CursorStyle.h"
#include "app/model/look/ProjectLook.h"
#include "app/model/project/CanvasPaddingPolicy.h"
#include "app/model/project/MediaKind.h"
#include "app/model/project/ProjectMarker.h"
#include "app/model/project/ProjectMediaReference.h"
#include "app/model/project/ProjectUnknownFields.h"
#include "app/model/recording/CursorRecording.h"
#include "app/model/recording/KeystrokeRecording.h"
#include "app/model/recording/WindowCaptureSurface.h"
#include "app/model/timeline/Clip.h"
#include "app/model/timeline/ZoomSpan.h"
#include "platform/fs/Url.h"
#include "platform/geometry/Size.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QImage;

namespace kestrovane {

class DefaultsReading;
class KeyedReader;
class ParsedJsonDocument;
class StreamedJsonArrays;
// Where a project's managed asset files came from; defined by the package storage that sets it.
struct ProjectBundleSourceProvenance;

// The whole editable state of one capture as one value: copying it copies everything. Identified by
// `id`; it has no equality of its own.
struct Project {
    using Clock = std::function<Iso8601::Instant()>;

    // Identity and media.
    Uuid id;
    std::string name;
    Iso8601::Instant createdAt;
    Iso8601::Instant updatedAt;
    MediaKind mediaKind = MediaKind::video;
    Url sourceVideoURL;
    std::optional<CodableRect> videoCropRect;
    std::optional<Url> sourceImageURL;
    // Run time only: set by the package reader, never written.
    std::shared_ptr<const ProjectBundleSourceProvenance> bundleSourceProvenance;
    ProjectUnknownFields unknownFields;
    // Run time only: a decoded source picture; immutable and shared, so copies are cheap.
    std::shared_ptr<const QImage> transientSourceImage;
    TextRecognitionAvailabilityHint textRecognitionAvailabilityHint = TextRecognitionAvailabilityHint::unknown;

    // Clips and speed.
    std::vector<Clip> clips;
    double speedMultiplier = 1;

    // Look: canvas, background, shadow, corner, border and device frame, moved as one value by presets
    // and style undo.
    ProjectLook look = ProjectLook::newProject();

    // Window capture.
    bool isWindowCapture = false;
    double recordingPixelScale = 2;
    double windowCornerRadius = 10;
    bool windowCapturePreservesAlpha = false;
    WindowCaptureSurface windowCaptureSurface;

    // The choices of the last export of this project.
    std::optional<ExportPreset> lastExportPreset;
    std::optional<ExportFormat> lastExportFormat;
    std::optional<double> lastExportVideoQualityPercent;
    std::optional<double> lastGifQualityPercent;
    std::optional<ExportResolution> lastExportResolution;
    std::optional<std::int64_t> lastImageExportWidthPx;
    std::optional<ImageExportScalePreset> lastImageExportScalePreset;
    std::optional<double> lastExportJpegQuality;

    // Audio.
    double volume = 1;
    bool isMuted = false;
    bool noiseReductionEnabled = false;

    // Cursor, keystroke and click overlays.
    bool cursorEnabled = true;
    CursorStyle cursorStyle = CursorStyle::defaultArrow;
    double cursorScale = 1;
    bool cursorMotionSmoothingEnabled = true;
    std::optional<CursorRecording> cursorRecording;
    // The desktop drew the pointer into the movie (it could not describe it apart from the pictures):
    // there is no cursor track to style, click or follow. Written only when true.
    bool cursorEmbeddedInVideo = false;
    std::optional<KeystrokeRecording> keystrokeRecording;
    bool keystrokeOverlayEnabled = false;
    double keystrokeOverlayScale = 1;
    bool clickHighlightEnabled = false;
    RGBAColor clickHighlightColor { 1, 1, 1, 0.5 };
    double clickHighlightRadius = 30;

    // Annotations, mosaic and markers.
    std::vector<Annotation> annotations;
    MosaicStyle videoMosaicStyle = MosaicStyle::pixelate;
    double videoMosaicBlockSize = 12;
    std::vector<ProjectMarker> markers;

    // Transcript and captions.
    std::optional<TranscriptDocument> transcript;
    bool captionsEnabled = false;
    CaptionAppearance captionAppearance;

    // Zoom.
    std::vector<ZoomSpan> zoomSpans;
    bool autoZoomEnabled = false;
    bool hasCompletedInitialAutoZoomAnalysis = false;
    double zoomDefaultLevel = 1.525;
    double zoomSpringResponse = 0.5;
    double zoomSpringDamping = 0.8;
    double zoomGlideAmount = 0.12;
    double zoomAssistAmount = 0.72;

    // A new video project with one clip over the whole recording (at least 0.1 s). The name is the
    // user's recording file-name base and the local creation time.
    Project(Url sourceVideoURL, double duration, const DefaultsReading& preferences, const Clock& = Iso8601::now);

    // Length on the timeline, speed included; and length of the kept source material.
    double totalDuration() const;
    double effectiveDuration() const;
    // The name to show and to build file names from; never empty.
    std::string resolvedName(const DefaultsReading& preferences) const;

    static std::optional<CodableRect> sanitizedVideoCropRect(const std::optional<CodableRect>&);
    static std::vector<Clip> sanitizedVideoClips(const std::vector<Clip>&, MediaKind);

    // Media references (the files outside the JSON that the project uses).
    std::vector<ProjectMediaReference> mediaReferences(bool includingLegacyStill) const;
    std::vector<ProjectMediaReference> customBackgroundReferences() const;
    std::vector<ProjectMediaReference> saveInputReferences(bool includingLegacyStill) const;
    std::vector<ProjectMediaReference> mediaFieldReferences() const;
    // Replaces each URL field by what the transform gives for it. A failure (exception) stops at once:
    // fields already rewritten keep their new values, the failing one its old value, and the custom
    // background list is replaced only when every element was rewritten.
    void rewriteMediaFields(const std::function<Url(const ProjectMediaReference&)>& transform);
    static std::vector<Url> decodedCustomBackgroundURLs(const KeyedReader& from, const std::optional<Url>& selected);
    static constexpr std::size_t maximumCustomBackgroundCount = 4096;

    // Decorations of the look.
    bool hasActiveFrame() const;
    bool hasVisibleCanvasDecoration() const;
    // With a qualifying decoration and a canvas scale of at least 0.999, shrinks the canvas scale to
    // the decoration-safe scale, at most 0.92. Returns whether it changed the scale.
    bool ensureFramePadding(CanvasPaddingPolicy::RevealTrigger);
    // The border at a render scale; no layers while a device frame is shown.
    ContentBorderRecipe contentBorderRecipe(double scale) const;
    // A framed window screenshot fills the frame's screen with the window surface alone.
    bool usesWindowCaptureSurfaceForDeviceFrameFill() const;
    // The source size that frame layout works with: the resolved window surface's share of the
    // picture when it fills the frame, else the whole picture.
    Size deviceFrameLayoutSourceSize(Size fullSourceSize) const;

    // JSON: the "project" object of the project document.
    static constexpr std::array<std::string_view, 80> codingKeys {
        "id", "name", "createdAt", "updatedAt", "sourceVideoURL", "clips", "speedMultiplier", "mediaKind",
        "sourceImageURL", "videoCropRect", "canvasScale", "canvasBackground", "canvasBackgroundMode",
        "canvasGradientPreset", "canvasGradientColors", "canvasGradientAngle", "canvasMeshGradient",
        "canvasBackgroundPreset", "canvasCustomBackgroundURL", "canvasCustomBackgroundURLs",
        "canvasBackgroundBlurRadius", "contentShadowEnabled", "contentShadowOpacity", "contentShadowRadius",
        "contentShadowOffsetY", "contentCornerRadius", "isWindowCapture", "recordingPixelScale",
        "windowCornerRadius", "windowCapturePreservesAlpha", "windowCaptureSurface", "contentBorderEnabled",
        "contentBorderStyle", "contentBorderWidth", "contentBorderColor", "deviceFrameStyle",
        "deviceFrameContentFit", "deviceFrameOrientation", "deviceFrameColorway", "deviceFrameContentOffsetX",
        "deviceFrameContentOffsetY", "deviceFrameTilt", "lastExportPreset", "lastExportFormat",
        "lastExportVideoQualityPercent", "lastGifQualityPercent", "lastExportResolution", "lastImageExportWidthPx",
        "lastImageExportScalePreset", "lastExportJpegQuality", "volume", "isMuted", "noiseReductionEnabled",
        "cursorEnabled", "cursorStyle", "cursorScale", "cursorMotionSmoothingEnabled", "cursorRecording", "cursorEmbeddedInVideo",
        "keystrokeRecording", "keystrokeOverlayEnabled", "keystrokeOverlayScale", "clickHighlightEnabled",
        "clickHighlightColor", "clickHighlightRadius", "annotations", "videoMosaicStyle", "videoMosaicBlockSize",
        "markers", "transcript", "captionsEnabled", "captionAppearance", "zoomSpans", "autoZoomEnabled",
        "hasCompletedInitialAutoZoomAnalysis", "zoomDefaultLevel", "zoomSpringResponse", "zoomSpringDamping",
        "zoomGlideAmount", "zoomAssistAmount",
    };

    // Reading fails with a CodingError naming the key (or TranscriptError::incompatibleSource); nothing
    // of a failed read survives. `preferences` names a blank project as a new one would be named.
    // The recordings' long arrays may be kept aside by the parse of `document` (see ParsedJsonDocument).
    static Project decode(const nlohmann::json&, const CodingPath&, const DefaultsReading& preferences,
        const ParsedJsonDocument* document = nullptr);
    // Fails with invalidValue naming the key when a number is not finite or a date cannot be written.
    // The recordings' long arrays are streamed into `streamed` when it is given.
    static nlohmann::json encode(const Project&, const CodingPath& = {}, StreamedJsonArrays* streamed = nullptr);

private:
    Project() = default;
};

}
