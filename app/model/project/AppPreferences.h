#pragma once

#include "app/model/annotations/VideoAnnotationTiming.h"
#include "platform/json/EnumRawValues.h"

#include <string>
#include <string_view>

namespace kestrovane {

class DefaultsReading;
class UserDefaults;

// Typed access to the application's preferences. This folder holds the reads that the models and the
// editor need; the application state adds the rest.
struct AppPreferences {
    enum class FilenameKind { screenshot, recording };

    static constexpr const char* defaultFilenameName = "Kestrovane";

    // The user's file-name base for new screenshots or recordings ("filenameName.screenshot",
    // "filenameName.recording"), trimmed; "Kestrovane" when missing or blank.
    static std::string filenameName(FilenameKind, const DefaultsReading&);

    // Whether automatic zoom follows the pointer ("FollowCameraZoomEnabled"). On unless the key holds
    // a Boolean false: a missing key or a value of another kind leaves the camera following.
    static bool followCameraZoomEnabled(const DefaultsReading&);

    // Whether diagnostics may be reported ("diagnostics.reportingEnabled"), the gate of every crash
    // reporter call. On unless the key holds a Boolean false.
    static constexpr const char* diagnosticsReportingEnabledKey = "diagnostics.reportingEnabled";
    static bool diagnosticsReportingEnabled(const DefaultsReading&);

    // Whether screenshots offer text recognition ("screenshot.textRecognition.enabled"). On unless the
    // key holds a Boolean false.
    static constexpr const char* screenshotTextRecognitionEnabledKey = "screenshot.textRecognition.enabled";
    static bool screenshotTextRecognitionEnabled(const DefaultsReading&);

    // The entrance new video annotations get ("annotation.video.entrance"): "fade" and "none" read as
    // themselves; a missing key, a value of another kind and every other string read as `automatic`.
    static constexpr const char* videoAnnotationEntranceKey = "annotation.video.entrance";
    static VideoAnnotationTiming::Entrance videoAnnotationEntrance(const DefaultsReading&);
    // Stores the entrance as its raw value ("auto", "fade" or "none").
    static void setVideoAnnotationEntrance(VideoAnnotationTiming::Entrance, UserDefaults&);

    // The slot of each default annotation colour. Rectangles and rounded rectangles share a slot.
    enum class AnnotationColorSlot {
        text,
        number,
        arrow,
        rectangle,
        ellipse,
        line,
        freehand,
    };

    // The key under which a slot's colour is stored, as the JSON of an `RGBAColor`.
    static std::string_view annotationColorKey(AnnotationColorSlot);
};

// A slot's raw value is its storage key, so a key read back names its slot.
template<>
struct EnumRawValues<AppPreferences::AnnotationColorSlot> {
    static constexpr std::string_view typeName = "AnnotationColorSlot";
    static constexpr RawValueCase<AppPreferences::AnnotationColorSlot> cases[] = {
        { AppPreferences::AnnotationColorSlot::text, "annotation.color.text" },
        { AppPreferences::AnnotationColorSlot::number, "annotation.color.number" },
        { AppPreferences::AnnotationColorSlot::arrow, "annotation.color.arrow" },
        { AppPreferences::AnnotationColorSlot::rectangle, "annotation.color.rectangle" },
        { AppPreferences::AnnotationColorSlot::ellipse, "annotation.color.ellipse" },
        { AppPreferences::AnnotationColorSlot::line, "annotation.color.line" },
        { AppPreferences::AnnotationColorSlot::freehand, "annotation.color.freehand" },
    };
};

}
