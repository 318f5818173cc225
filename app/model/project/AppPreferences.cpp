#include "app/model/project/AppPreferences.h"

#include "platform/defaults/DefaultsReading.h"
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

VideoAnnotationTiming::Entrance AppPreferences::videoAnnotationEntrance(const DefaultsReading& defaults)
{
    using Entrance = VideoAnnotationTiming::Entrance;
    auto stored = defaults.stringValue("annotation.video.entrance");
    if (!stored)
        return Entrance::automatic;
    return enumFromRawValue<Entrance>(*stored).value_or(Entrance::automatic);
}

std::string_view AppPreferences::annotationColorKey(AnnotationColorSlot slot)
{
    return rawValue(slot);
}

}
