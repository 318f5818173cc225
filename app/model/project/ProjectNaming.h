#pragma once

#include "app/model/project/MediaKind.h"
#include "platform/fs/Url.h"
#include "platform/time/Iso8601.h"

#include <optional>
#include <string>

namespace kestrovane {

class DefaultsReading;

// The name a new project of this kind gets: the user's file-name base, sanitised ("Kestrovane" when
// nothing is left), and the local date-time suffix.
std::string defaultProjectName(MediaKind, Iso8601::Instant, const DefaultsReading& preferences);

// The name of a project whose own name is blank: the stem of its media file, else the default name
// for its creation time.
std::string mediaNameOrDefault(MediaKind, const Url& sourceVideoURL, const std::optional<Url>& sourceImageURL,
    Iso8601::Instant createdAt, const DefaultsReading& preferences);

}
