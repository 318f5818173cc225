#pragma once

#include "platform/time/Iso8601.h"

#include <filesystem>

#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

class FileSystem;

// File-name helpers shared by capture naming and project naming.
namespace ScreenshotFilenameFactory {

inline constexpr std::size_t maximumCandidateBytes = 180;

// A proposed base name made safe as a file name: trimmed; "/", ":", line breaks, tabs and control or
// format characters (except the joiners U+200C and U+200D) become "-"; cut to at most 180 UTF-8 bytes
// at a character boundary; trimmed again. None when nothing is left.
std::optional<std::string> sanitizedCandidate(std::string_view);

// A name as the user types it made safe: each unsafe character becomes "-" as above and the result is
// cut to 180 bytes, but nothing is trimmed, so a space typed at the end stays while typing goes on.
std::string sanitizeEditableName(std::string_view);

// The longest prefix of whole characters (grapheme clusters) of at most 180 UTF-8 bytes.
std::string truncatedToMaximumBaseLength(std::string_view);

// "_" and the local date and time as "yyyy-MM-dd_HH-mm-ss" (Gregorian calendar, process time zone).
std::string automaticDateTimeSuffix(Iso8601::Instant);

// "Kestrovane" and the automatic date-and-time suffix of the instant.
std::string standardDefaultBase(Iso8601::Instant);

// The candidate when nothing exists at its path, else the first of "base 2.ext", "base 3.ext", ...
// in its folder at whose path nothing exists (a dangling link counts as something). Nothing is
// created or reserved.
std::filesystem::path uniqueURL(const std::filesystem::path& candidate, FileSystem&);

}

}
