#include "app/model/project/ScreenshotFilenameFactory.h"

#include "platform/fs/FileSystem.h"
#include "platform/text/GraphemeTruncation.h"
#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeScalarProperties.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unicode/utf8.h>

namespace kestrovane {

namespace {

bool isReplacedScalar(char32_t scalar)
{
    if (scalar == U'/' || scalar == U':' || scalar == U'\n' || scalar == U'\r' || scalar == U'\t')
        return true;
    if (scalar == 0x200C || scalar == 0x200D)
        return false;
    return isControlOrFormatScalar(scalar);
}

std::string replacingUnsafeScalars(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    for (int32_t index = 0; index < length;) {
        int32_t start = index;
        UChar32 scalar;
        U8_NEXT(bytes, index, length, scalar);
        if (scalar < 0) {
            // Ill-formed bytes are not text a file name can hold.
            result += "-";
            continue;
        }
        if (isReplacedScalar(static_cast<char32_t>(scalar)))
            result += '-';
        else
            result.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)));
    }
    return result;
}

}

std::optional<std::string> ScreenshotFilenameFactory::sanitizedCandidate(std::string_view proposed)
{
    std::string_view trimmed = trimmedWhitespaceAndNewlines(proposed);
    if (trimmed.empty())
        return std::nullopt;
    std::string cut = truncatedToMaximumBaseLength(replacingUnsafeScalars(trimmed));
    // The cut may have left a space at the end.
    std::string_view result = trimmedWhitespaceAndNewlines(cut);
    if (result.empty())
        return std::nullopt;
    return std::string(result);
}

std::string ScreenshotFilenameFactory::sanitizeEditableName(std::string_view name)
{
    return truncatedToMaximumBaseLength(replacingUnsafeScalars(name));
}

std::string ScreenshotFilenameFactory::truncatedToMaximumBaseLength(std::string_view text)
{
    return std::string(prefixOfWholeGraphemes(text, maximumCandidateBytes));
}

std::string ScreenshotFilenameFactory::automaticDateTimeSuffix(Iso8601::Instant instant)
{
    auto seconds = std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch().count();
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts {};
    // localtime_r does not look at TZ by itself; the process time zone may have been changed.
    tzset();
    if (!localtime_r(&time, &parts))
        gmtime_r(&time, &parts);
    char text[64];
    int length = std::snprintf(text, sizeof text, "_%04d-%02d-%02d_%02d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
        parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return std::string(text, static_cast<std::size_t>(length));
}

std::string ScreenshotFilenameFactory::standardDefaultBase(Iso8601::Instant instant)
{
    return "Kestrovane" + automaticDateTimeSuffix(instant);
}

std::filesystem::path ScreenshotFilenameFactory::uniqueURL(const std::filesystem::path& candidate, FileSystem& fileSystem)
{
    const auto isTaken = [&](const std::filesystem::path& path) { return fileSystem.statusAtIfPresent(AT_FDCWD, path.string()).has_value(); };
    if (!isTaken(candidate))
        return candidate;
    const std::string base = candidate.stem().string();
    const std::string extension = candidate.extension().string();
    for (std::uint64_t counter = 2;; ++counter) {
        auto numbered = candidate.parent_path() / (base + " " + std::to_string(counter) + extension);
        if (!isTaken(numbered))
            return numbered;
    }
}

}
