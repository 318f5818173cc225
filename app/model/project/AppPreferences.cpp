#include "app/model/project/AppPreferences.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/text/TextTrimming.h"

namespace kestrovane {

std::string AppPreferences::filenameName(FilenameKind kind, const DefaultsReading& defaults)
{
    auto stored = defaults.stringValue(kind == FilenameKind::screenshot ? "filenameName.screenshot" : "filenameName.recording");
    if (!stored)
        return defaultFilenameName;
    std::string_view trimmed = trimmedWhitespaceAndNewlines(*stored);
    return trimmed.empty() ? std::string(defaultFilenameName) : std::string(trimmed);
}

bool AppPreferences::followCameraZoomEnabled(const DefaultsReading& defaults)
{
    return defaults.boolValue("FollowCameraZoomEnabled").value_or(true);
}

bool AppPreferences::diagnosticsReportingEnabled(const DefaultsReading& defaults)
{
    return defaults.boolValue(diagnosticsReportingEnabledKey).value_or(true);
}

bool AppPreferences::screenshotTextRecognitionEnabled(const DefaultsReading& defaults)
{
    return defaults.boolValue(screenshotTextRecognitionEnabledKey).value_or(true);
}

VideoAnnotationTiming::Entrance AppPreferences::videoAnnotationEntrance(const DefaultsReading& defaults)
{
    using Entrance = VideoAnnotationTiming::Entrance;
    auto stored = defaults.stringValue(videoAnnotationEntranceKey);
    if (!stored)
        return Entrance::automatic;
    return enumFromRawValue<Entrance>(*stored).value_or(Entrance::automatic);
}

void AppPreferences::setVideoAnnotationEntrance(VideoAnnotationTiming::Entrance entrance, UserDefaults& defaults)
{
    defaults.set(videoAnnotationEntranceKey, std::string(rawValue(entrance)));
}

std::string_view AppPreferences::annotationColorKey(AnnotationColorSlot slot)
{
    return rawValue(slot);
}

}
