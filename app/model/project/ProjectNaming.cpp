#include "app/model/project/ProjectNaming.h"

#include "app/model/project/AppPreferences.h"
#include "app/model/project/ScreenshotFilenameFactory.h"
#include "platform/text/TextTrimming.h"

namespace kestrovane {

namespace {

AppPreferences::FilenameKind filenameKind(MediaKind kind)
{
    return kind == MediaKind::screenshot ? AppPreferences::FilenameKind::screenshot : AppPreferences::FilenameKind::recording;
}

}

std::string defaultProjectName(MediaKind kind, Iso8601::Instant date, const DefaultsReading& preferences)
{
    auto base = ScreenshotFilenameFactory::sanitizedCandidate(AppPreferences::filenameName(filenameKind(kind), preferences));
    return base.value_or(AppPreferences::defaultFilenameName) + ScreenshotFilenameFactory::automaticDateTimeSuffix(date);
}

std::string mediaNameOrDefault(MediaKind kind, const Url& sourceVideoURL, const std::optional<Url>& sourceImageURL,
    Iso8601::Instant createdAt, const DefaultsReading& preferences)
{
    const Url& media = kind == MediaKind::screenshot && sourceImageURL ? *sourceImageURL : sourceVideoURL;
    std::string stem = media.lastPathComponentDeletingExtension();
    std::string_view trimmed = trimmedWhitespaceAndNewlines(stem);
    if (!trimmed.empty())
        return std::string(trimmed);
    return defaultProjectName(kind, createdAt, preferences);
}

}
