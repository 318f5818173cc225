#include "app/model/project/Project.h"

#include "app/model/captions/TranscriptError.h"
#include "app/model/coding/PersistedEnumDecoder.h"
#include "app/model/coding/PersistedEnumEncoder.h"
#include "app/model/coding/PersistedUnknownFields.h"
#include "app/model/project/ProjectNaming.h"
#include "platform/json/JsonScalars.h"
#include "platform/text/TextTrimming.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

[[noreturn]] void failUnsupportedDate(const CodingPath& path)
{
    throw CodingError(CodingError::Kind::dataCorrupted, path, "Unsupported legacy date encoding");
}

// Seconds since 1970 as an instant, when they fall within the years the document can hold.
std::optional<Iso8601::Instant> instantFromUnixSeconds(double seconds)
{
    using std::chrono::duration_cast;
    using std::chrono::duration;
    if (!std::isfinite(seconds))
        return std::nullopt;
    double earliest = duration<double>(Iso8601::earliest().time_since_epoch()).count();
    double latest = duration<double>(Iso8601::latest().time_since_epoch()).count();
    if (seconds < earliest || seconds > latest)
        return std::nullopt;
    return Iso8601::Instant(std::chrono::microseconds(std::llround(seconds * 1e6)));
}

// The document's whole-second text first; then seconds since 1970 as a number; then any internet
// date-time text, with or without fractional seconds. Only the years 0001 to 9999 are accepted: an
// instant outside them could not be written back in the document's form.
Iso8601::Instant decodeLegacyCompatibleDate(const KeyedReader& reader, std::string_view key)
{
    CodingPath path = reader.pathFor(key);
    const nlohmann::json* value = reader.ifPresent(key);
    if (!value)
        failUnsupportedDate(path);
    std::optional<Iso8601::Instant> instant;
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        instant = Iso8601::instant(text, Iso8601::Fraction::none);
        if (!instant)
            instant = Iso8601::instant(text, Iso8601::Fraction::milliseconds);
    } else if (value->is_number()) {
        instant = instantFromUnixSeconds(value->get<double>());
    }
    if (!instant || !Iso8601::isRepresentable(*instant))
        failUnsupportedDate(path);
    return *instant;
}

// Whether each clip object carries its own "speedMultiplier". Documents from before clips had a
// speed carry none, and their clips play at the project's speed. Any surprise gives no flags.
std::vector<bool> decodedClipSpeedPresence(const nlohmann::json& clips)
{
    std::vector<bool> flags;
    if (!clips.is_array())
        return {};
    flags.reserve(clips.size());
    for (const auto& clip : clips) {
        if (!clip.is_object())
            return {};
        flags.push_back(clip.contains("speedMultiplier"));
    }
    return flags;
}

double clampedIfFinite(double value, double minimum, double maximum, double nonFinite)
{
    return std::isfinite(value) ? std::clamp(value, minimum, maximum) : nonFinite;
}


template<typename Decode>
auto decodeArrayMember(const KeyedReader& reader, std::string_view key, Decode&& decodeElement)
{
    return reader.decode(key, [&](const nlohmann::json& value, const CodingPath& path) { return readArray(value, path, decodeElement); });
}

template<typename Decode>
auto decodeArrayMemberOrEmpty(const KeyedReader& reader, std::string_view key, Decode&& decodeElement)
{
    using Element = typename decltype(decodeArrayMember(reader, key, decodeElement))::value_type;
    if (!reader.hasValue(key))
        return std::vector<Element> {};
    return decodeArrayMember(reader, key, decodeElement);
}

// The one reader of the project object; its steps follow the order in which members depend on each other.
class ProjectReader {
public:
    ProjectReader(const nlohmann::json& value, const CodingPath& path, const DefaultsReading& preferences,
        const ParsedJsonDocument* document, Project& project)
        : m_reader(value, path)
        , m_enums(m_reader)
        , m_preferences(preferences)
        , m_document(document)
        , m_project(project)
    {
    }

    void read()
    {
        readIdentity();
        readClips();
        readLook();
        readOverlays();
        readZoom();
        readTranscriptAndCaptions();
        m_project.unknownFields = {};
        m_project.unknownFields.project = PersistedUnknownFields::decode(m_reader, Project::codingKeys, m_document);
        m_project.unknownFields.rawValues = m_enums.takeUnknownValues();
        m_project.look.unknownRawValues = ProjectLook::takePersistedRawValues(m_project.unknownFields.rawValues);
        checkTranscriptSource();
    }

private:
    double doubleOr(std::string_view key, double missing) const { return m_reader.readDoubleIfPresent(key).value_or(missing); }
    bool boolOr(std::string_view key, bool missing) const { return m_reader.readBoolIfPresent(key).value_or(missing); }

    void readIdentity()
    {
        Project& p = m_project;
        p.id = m_reader.decode("id", Uuid::decode);
        std::string storedName = m_reader.readString("name");
        p.createdAt = decodeLegacyCompatibleDate(m_reader, "createdAt");
        p.updatedAt = decodeLegacyCompatibleDate(m_reader, "updatedAt");
        p.sourceVideoURL = m_reader.decode("sourceVideoURL", Url::decode);
        p.videoCropRect = Project::sanitizedVideoCropRect(m_reader.decodeIfPresent("videoCropRect", CodableRect::decode));
        p.mediaKind = m_enums.decode("mediaKind", MediaKind::video);
        p.sourceImageURL = m_reader.decodeIfPresent("sourceImageURL", Url::decode);
        if (!p.sourceImageURL && p.mediaKind == MediaKind::screenshot)
            p.sourceImageURL = p.sourceVideoURL;
        std::string_view trimmed = trimmedWhitespaceAndNewlines(storedName);
        p.name = trimmed.empty() ? mediaNameOrDefault(p.mediaKind, p.sourceVideoURL, p.sourceImageURL, p.createdAt, m_preferences)
                                 : std::string(trimmed);
    }

    void readClips()
    {
        Project& p = m_project;
        p.speedMultiplier = clampedIfFinite(doubleOr("speedMultiplier", 1), Clip::minimumStoredSpeed, Clip::maximumStoredSpeed, 1);
        auto clips = decodeArrayMember(m_reader, "clips", Clip::decode);
        auto hasOwnSpeed = decodedClipSpeedPresence(m_reader.required("clips"));
        for (std::size_t index = 0; index < clips.size(); ++index) {
            if (index >= hasOwnSpeed.size() || !hasOwnSpeed[index])
                clips[index].speedMultiplier = p.speedMultiplier;
            if (!m_timelineEnd || clips[index].sourceEnd > *m_timelineEnd)
                m_timelineEnd = clips[index].sourceEnd;
        }
        p.clips = Project::sanitizedVideoClips(clips, p.mediaKind);
    }

    void readLook()
    {
        Project& p = m_project;
        ProjectLook& look = p.look;
        look.canvasScale = clampedIfFinite(doubleOr("canvasScale", 0.9), 0.5, 1, 1);
        look.canvasBackground = m_reader.decode("canvasBackground", RGBAColor::decode);
        look.canvasBackgroundMode = m_enums.decode("canvasBackgroundMode", CanvasBackgroundMode::solid);
        look.canvasGradientPreset = m_enums.decode("canvasGradientPreset", CanvasGradientPreset::midnight);
        look.canvasGradientColors = m_reader.decodeIfPresent("canvasGradientColors",
            [](const nlohmann::json& value, const CodingPath& path) { return readArray(value, path, RGBAColor::decode); });
        look.canvasGradientAngle = doubleOr("canvasGradientAngle", 135);
        look.canvasMeshGradient = m_reader.decodeIfPresent("canvasMeshGradient", CanvasMeshGradient::decode);
        look.canvasBackgroundPreset = m_enums.decode("canvasBackgroundPreset", CanvasBackgroundPreset::shadow6, canvasBackgroundPresetPersistedValue);
        look.canvasCustomBackgroundURL = m_reader.decodeIfPresent("canvasCustomBackgroundURL", Url::decode);
        look.canvasCustomBackgroundURLs = Project::decodedCustomBackgroundURLs(m_reader, look.canvasCustomBackgroundURL);
        double blur = doubleOr("canvasBackgroundBlurRadius", 40);
        look.canvasBackgroundBlurRadius = std::isnan(blur) ? 0 : std::clamp(blur, 0.0, 120.0);
        look.contentShadowEnabled = boolOr("contentShadowEnabled", false);
        look.contentShadowOpacity = doubleOr("contentShadowOpacity", 0.35);
        look.contentShadowRadius = doubleOr("contentShadowRadius", 18);
        look.contentShadowOffsetY = doubleOr("contentShadowOffsetY", 10);
        look.contentCornerRadius = doubleOr("contentCornerRadius", p.mediaKind == MediaKind::video ? 12 : 0);
        p.isWindowCapture = boolOr("isWindowCapture", false);
        p.recordingPixelScale = doubleOr("recordingPixelScale", 2);
        p.windowCornerRadius = doubleOr("windowCornerRadius", 10);
        p.windowCapturePreservesAlpha = boolOr("windowCapturePreservesAlpha", false);
        p.windowCaptureSurface = m_reader.decodeIfPresent("windowCaptureSurface", WindowCaptureSurface::decode).value_or(WindowCaptureSurface {});
        look.contentBorderEnabled = boolOr("contentBorderEnabled", false);
        look.contentBorderStyle = m_enums.decode("contentBorderStyle", ContentBorderStyle::outline);
        look.contentBorderWidth = doubleOr("contentBorderWidth", 3);
        look.contentBorderColor = m_reader.decodeIfPresent("contentBorderColor", RGBAColor::decode).value_or(RGBAColor { 1, 1, 1, 1 });
        look.deviceFrameStyle = m_enums.decode("deviceFrameStyle", DeviceFrameStyle::none);
        look.deviceFrameContentFit = m_enums.decode("deviceFrameContentFit", DeviceFrameContentFit::fill);
        look.deviceFrameOrientation = m_enums.decode("deviceFrameOrientation", DeviceFrameOrientation::automatic);
        look.deviceFrameColorway = decodedDeviceFrameColorway(m_enums, look.deviceFrameStyle);
        look.deviceFrameContentOffsetX = clampedIfFinite(doubleOr("deviceFrameContentOffsetX", 0), -1, 1, 0);
        look.deviceFrameContentOffsetY = clampedIfFinite(doubleOr("deviceFrameContentOffsetY", 0), -1, 1, 0);
        look.deviceFrameTilt = m_enums.decode("deviceFrameTilt", DeviceFrameTilt::none);
        p.lastExportPreset = m_enums.decodeIfPresent("lastExportPreset", std::optional(ExportPreset::automatic), std::nullopt, exportPresetPersistedValue);
        p.lastExportFormat = m_enums.decodeIfPresent<ExportFormat>("lastExportFormat");
        p.lastExportVideoQualityPercent = m_reader.readDoubleIfPresent("lastExportVideoQualityPercent");
        p.lastGifQualityPercent = m_reader.readDoubleIfPresent("lastGifQualityPercent");
        p.lastExportResolution = m_enums.decodeIfPresent("lastExportResolution", std::optional(ExportResolution::one), std::nullopt, exportResolutionPersistedValue);
        p.lastImageExportWidthPx = m_reader.readInt64IfPresent("lastImageExportWidthPx");
        p.lastImageExportScalePreset = m_enums.decodeIfPresent<ImageExportScalePreset>("lastImageExportScalePreset");
        p.lastExportJpegQuality = m_reader.readDoubleIfPresent("lastExportJpegQuality");
        p.volume = doubleOr("volume", 1);
        p.isMuted = boolOr("isMuted", false);
        p.noiseReductionEnabled = boolOr("noiseReductionEnabled", false);
    }

    void readOverlays()
    {
        Project& p = m_project;
        p.cursorEnabled = boolOr("cursorEnabled", true);
        p.cursorStyle = m_enums.decode("cursorStyle", CursorStyle::defaultArrow);
        p.cursorScale = doubleOr("cursorScale", 1);
        p.cursorMotionSmoothingEnabled = boolOr("cursorMotionSmoothingEnabled", true);
        p.cursorRecording = m_reader.decodeIfPresent("cursorRecording",
            [&](const nlohmann::json& value, const CodingPath& path) { return CursorRecording::decode(value, path, m_document, m_timelineEnd); });
        p.cursorEmbeddedInVideo = boolOr("cursorEmbeddedInVideo", false);
        p.keystrokeRecording = m_reader.decodeIfPresent("keystrokeRecording",
            [&](const nlohmann::json& value, const CodingPath& path) { return KeystrokeRecording::decode(value, path, m_document); });
        p.keystrokeOverlayEnabled = boolOr("keystrokeOverlayEnabled", false);
        p.keystrokeOverlayScale = clampedIfFinite(doubleOr("keystrokeOverlayScale", 1), 0.5, 2, 1);
        p.clickHighlightEnabled = boolOr("clickHighlightEnabled", false);
        p.clickHighlightColor = m_reader.decodeIfPresent("clickHighlightColor", RGBAColor::decode).value_or(RGBAColor { 1, 1, 1, 0.5 });
        p.clickHighlightRadius = doubleOr("clickHighlightRadius", 30);
        p.annotations = decodeArrayMemberOrEmpty(m_reader, "annotations", Annotation::decode);
        try {
            p.videoMosaicStyle = m_enums.decode("videoMosaicStyle", MosaicStyle::pixelate);
        } catch (const CodingError&) {
            // A broken mosaic style must not cost the user the project.
            p.videoMosaicStyle = MosaicStyle::pixelate;
        }
        p.videoMosaicBlockSize = doubleOr("videoMosaicBlockSize", 12);
        p.markers = decodeArrayMemberOrEmpty(m_reader, "markers", ProjectMarker::decode);
    }

    void readZoom()
    {
        Project& p = m_project;
        p.zoomSpans = decodeArrayMemberOrEmpty(m_reader, "zoomSpans", ZoomSpan::decode);
        p.autoZoomEnabled = boolOr("autoZoomEnabled", false);
        p.hasCompletedInitialAutoZoomAnalysis = boolOr("hasCompletedInitialAutoZoomAnalysis", true);
        p.zoomDefaultLevel = doubleOr("zoomDefaultLevel", 2);
        p.zoomSpringResponse = doubleOr("zoomSpringResponse", 0.5);
        p.zoomSpringDamping = doubleOr("zoomSpringDamping", 0.8);
        p.zoomGlideAmount = doubleOr("zoomGlideAmount", 0.12);
        p.zoomAssistAmount = doubleOr("zoomAssistAmount", 0.72);
    }

    void readTranscriptAndCaptions()
    {
        Project& p = m_project;
        p.transcript = m_reader.decodeIfPresent("transcript", TranscriptDocument::decode);
        p.captionsEnabled = boolOr("captionsEnabled", false);
        p.captionAppearance = m_reader.decodeIfPresent("captionAppearance", CaptionAppearance::decode).value_or(CaptionAppearance {});
    }

    void checkTranscriptSource() const
    {
        const Project& p = m_project;
        if (p.transcript && (p.mediaKind != MediaKind::video || p.transcript->recognition().source().projectID() != p.id))
            throw TranscriptError(TranscriptError::Kind::incompatibleSource);
    }

    KeyedReader m_reader;
    PersistedEnumDecoder m_enums;
    const DefaultsReading& m_preferences;
    const ParsedJsonDocument* m_document;
    Project& m_project;
    // The largest source end among the clips as read, before they were repaired.
    std::optional<double> m_timelineEnd;
};

}

Project Project::decode(const nlohmann::json& value, const CodingPath& path, const DefaultsReading& preferences, const ParsedJsonDocument* document)
{
    Project project;
    ProjectReader(value, path, preferences, document, project).read();
    return project;
}

nlohmann::json Project::encode(const Project& p, const CodingPath& path, StreamedJsonArrays* streamed)
{
    nlohmann::json object;
    KeyedWriter w(object, path);
    const ProjectLook& look = p.look;
    // The look keeps the unrecognised strings of its own members; the document holds them with the project's.
    PersistedEnumRawValueTable rawValues = look.rawValuesMergedInto(p.unknownFields.rawValues);
    PersistedEnumEncoder enums(w, rawValues);
    auto colors = [](const std::vector<RGBAColor>& list, const CodingPath& at) { return encodeArray(list, at, RGBAColor::encode); };

    w.writeString("id", p.id.string());
    w.writeString("name", p.name);
    w.encode("createdAt", p.createdAt, encodeDocumentDate);
    w.encode("updatedAt", p.updatedAt, encodeDocumentDate);
    w.writeString("sourceVideoURL", p.sourceVideoURL.string());
    w.writeJson("clips", encodeArray(p.clips, w.pathFor("clips"), Clip::encode));
    w.writeDouble("speedMultiplier", p.speedMultiplier);
    enums.encode(p.mediaKind, "mediaKind");
    w.encodeIfPresent("sourceImageURL", p.sourceImageURL, Url::encode);
    w.encodeIfPresent("videoCropRect", p.videoCropRect, CodableRect::encode);
    w.writeDouble("canvasScale", look.canvasScale);
    w.encode("canvasBackground", look.canvasBackground, RGBAColor::encode);
    enums.encode(look.canvasBackgroundMode, "canvasBackgroundMode");
    enums.encode(look.canvasGradientPreset, "canvasGradientPreset");
    w.encodeIfPresent("canvasGradientColors", look.canvasGradientColors, colors);
    w.writeDouble("canvasGradientAngle", look.canvasGradientAngle);
    w.encodeIfPresent("canvasMeshGradient", look.canvasMeshGradient, CanvasMeshGradient::encode);
    enums.encode(look.canvasBackgroundPreset, "canvasBackgroundPreset");
    w.encodeIfPresent("canvasCustomBackgroundURL", look.canvasCustomBackgroundURL, Url::encode);
    w.writeJson("canvasCustomBackgroundURLs", encodeArray(look.canvasCustomBackgroundURLs, w.pathFor("canvasCustomBackgroundURLs"), Url::encode));
    w.writeDouble("canvasBackgroundBlurRadius", look.canvasBackgroundBlurRadius);
    w.writeBool("contentShadowEnabled", look.contentShadowEnabled);
    w.writeDouble("contentShadowOpacity", look.contentShadowOpacity);
    w.writeDouble("contentShadowRadius", look.contentShadowRadius);
    w.writeDouble("contentShadowOffsetY", look.contentShadowOffsetY);
    w.writeDouble("contentCornerRadius", look.contentCornerRadius);
    w.writeBool("isWindowCapture", p.isWindowCapture);
    w.writeDouble("recordingPixelScale", p.recordingPixelScale);
    w.writeDouble("windowCornerRadius", p.windowCornerRadius);
    w.writeBool("windowCapturePreservesAlpha", p.windowCapturePreservesAlpha);
    w.encode("windowCaptureSurface", p.windowCaptureSurface, WindowCaptureSurface::encode);
    w.writeBool("contentBorderEnabled", look.contentBorderEnabled);
    enums.encode(look.contentBorderStyle, "contentBorderStyle");
    w.writeDouble("contentBorderWidth", look.contentBorderWidth);
    w.encode("contentBorderColor", look.contentBorderColor, RGBAColor::encode);
    enums.encode(look.deviceFrameStyle, "deviceFrameStyle");
    enums.encode(look.deviceFrameContentFit, "deviceFrameContentFit");
    enums.encode(look.deviceFrameOrientation, "deviceFrameOrientation");
    enums.encode(look.deviceFrameColorway, "deviceFrameColorway", rawValue(look.deviceFrameStyle));
    w.writeDouble("deviceFrameContentOffsetX", look.deviceFrameContentOffsetX);
    w.writeDouble("deviceFrameContentOffsetY", look.deviceFrameContentOffsetY);
    enums.encode(look.deviceFrameTilt, "deviceFrameTilt");
    enums.encodeIfPresent(p.lastExportPreset, "lastExportPreset");
    enums.encodeIfPresent(p.lastExportFormat, "lastExportFormat");
    w.writeDoubleIfPresent("lastExportVideoQualityPercent", p.lastExportVideoQualityPercent);
    w.writeDoubleIfPresent("lastGifQualityPercent", p.lastGifQualityPercent);
    enums.encodeIfPresent(p.lastExportResolution, "lastExportResolution");
    w.writeInt64IfPresent("lastImageExportWidthPx", p.lastImageExportWidthPx);
    enums.encodeIfPresent(p.lastImageExportScalePreset, "lastImageExportScalePreset");
    w.writeDoubleIfPresent("lastExportJpegQuality", p.lastExportJpegQuality);
    w.writeDouble("volume", p.volume);
    w.writeBool("isMuted", p.isMuted);
    w.writeBool("noiseReductionEnabled", p.noiseReductionEnabled);
    w.writeBool("cursorEnabled", p.cursorEnabled);
    enums.encode(p.cursorStyle, "cursorStyle");
    w.writeDouble("cursorScale", p.cursorScale);
    w.writeBool("cursorMotionSmoothingEnabled", p.cursorMotionSmoothingEnabled);
    w.encodeIfPresent("cursorRecording", p.cursorRecording,
        [streamed](const CursorRecording& recording, const CodingPath& at) { return CursorRecording::encode(recording, at, streamed); });
    if (p.cursorEmbeddedInVideo)
        w.writeBool("cursorEmbeddedInVideo", true);
    w.encodeIfPresent("keystrokeRecording", p.keystrokeRecording,
        [streamed](const KeystrokeRecording& recording, const CodingPath& at) { return KeystrokeRecording::encode(recording, at, streamed); });
    w.writeBool("keystrokeOverlayEnabled", p.keystrokeOverlayEnabled);
    w.writeDouble("keystrokeOverlayScale", p.keystrokeOverlayScale);
    w.writeBool("clickHighlightEnabled", p.clickHighlightEnabled);
    w.encode("clickHighlightColor", p.clickHighlightColor, RGBAColor::encode);
    w.writeDouble("clickHighlightRadius", p.clickHighlightRadius);
    w.writeJson("annotations", encodeArray(p.annotations, w.pathFor("annotations"), Annotation::encode));
    enums.encode(p.videoMosaicStyle, "videoMosaicStyle");
    w.writeDouble("videoMosaicBlockSize", p.videoMosaicBlockSize);
    w.writeJson("markers", encodeArray(p.markers, w.pathFor("markers"), ProjectMarker::encode));
    w.encodeIfPresent("transcript", p.transcript, TranscriptDocument::encode);
    w.writeBool("captionsEnabled", p.captionsEnabled);
    w.encode("captionAppearance", p.captionAppearance, CaptionAppearance::encode);
    w.writeJson("zoomSpans", encodeArray(p.zoomSpans, w.pathFor("zoomSpans"), ZoomSpan::encode));
    w.writeBool("autoZoomEnabled", p.autoZoomEnabled);
    w.writeBool("hasCompletedInitialAutoZoomAnalysis", p.hasCompletedInitialAutoZoomAnalysis);
    w.writeDouble("zoomDefaultLevel", p.zoomDefaultLevel);
    w.writeDouble("zoomSpringResponse", p.zoomSpringResponse);
    w.writeDouble("zoomSpringDamping", p.zoomSpringDamping);
    w.writeDouble("zoomGlideAmount", p.zoomGlideAmount);
    w.writeDouble("zoomAssistAmount", p.zoomAssistAmount);
    PersistedUnknownFields::encode(p.unknownFields.project, w, Project::codingKeys, streamed);
    return object;
}

}
