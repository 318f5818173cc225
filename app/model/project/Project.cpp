#include "app/model/project/Project.h"

#include "app/model/project/ProjectNaming.h"
#include "platform/text/TextTrimming.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double minimumClipLength = 0.1;

Clip wholeClip(double length)
{
    return { Uuid::random(), 0, length, 0, length, 0, length, 1 };
}

}

Project::Project(Url sourceVideo, double duration, const DefaultsReading& preferences, const Clock& clock)
{
    double length = std::isfinite(duration) && duration >= minimumClipLength ? duration : minimumClipLength;
    Iso8601::Instant now = clock();
    id = Uuid::random();
    name = defaultProjectName(MediaKind::video, now, preferences);
    createdAt = now;
    updatedAt = now;
    mediaKind = MediaKind::video;
    sourceVideoURL = std::move(sourceVideo);
    clips = { wholeClip(length) };
}

double Project::totalDuration() const
{
    double total = 0;
    for (const auto& clip : clips)
        total += clip.displayLength();
    return total;
}

double Project::effectiveDuration() const
{
    double total = 0;
    for (const auto& clip : clips)
        total += clip.sourceEnd - clip.sourceStart;
    return total;
}

std::string Project::resolvedName(const DefaultsReading& preferences) const
{
    std::string_view trimmed = trimmedWhitespaceAndNewlines(name);
    if (!trimmed.empty())
        return std::string(trimmed);
    return mediaNameOrDefault(mediaKind, sourceVideoURL, sourceImageURL, createdAt, preferences);
}

std::optional<CodableRect> Project::sanitizedVideoCropRect(const std::optional<CodableRect>& rect)
{
    if (!rect)
        return std::nullopt;
    // Comparisons with NaN are false, so a non-finite rectangle would pass every test below.
    if (!std::isfinite(rect->x) || !std::isfinite(rect->y) || !std::isfinite(rect->width) || !std::isfinite(rect->height))
        return std::nullopt;
    double minX = std::min(rect->x, rect->x + rect->width);
    double maxX = std::max(rect->x, rect->x + rect->width);
    double minY = std::min(rect->y, rect->y + rect->height);
    double maxY = std::max(rect->y, rect->y + rect->height);
    minX = std::max(minX, 0.0);
    minY = std::max(minY, 0.0);
    maxX = std::min(maxX, 1.0);
    maxY = std::min(maxY, 1.0);
    if (maxX <= minX || maxY <= minY)
        return std::nullopt;
    CodableRect result { minX, minY, maxX - minX, maxY - minY };
    if (result.width <= 0.01 || result.height <= 0.01)
        return std::nullopt;
    auto near = [](double value, double target) { return std::fabs(value - target) < 0.001; };
    if (near(result.x, 0) && near(result.y, 0) && near(result.width, 1) && near(result.height, 1))
        return std::nullopt;
    return result;
}

std::vector<Clip> Project::sanitizedVideoClips(const std::vector<Clip>& clips, MediaKind kind)
{
    if (kind == MediaKind::screenshot)
        return clips;
    std::vector<Clip> kept;
    kept.reserve(clips.size());
    double running = 0;
    for (const auto& clip : clips) {
        bool finite = std::isfinite(clip.sourceStart) && std::isfinite(clip.sourceEnd) && std::isfinite(clip.availableStart)
            && std::isfinite(clip.availableEnd);
        if (!finite || !(clip.sourceStart < clip.sourceEnd))
            continue;
        Clip repaired = clip;
        repaired.availableStart = std::min(clip.availableStart, clip.sourceStart);
        repaired.availableEnd = std::max(clip.availableEnd, clip.sourceEnd);
        repaired.speedMultiplier = std::isfinite(clip.speedMultiplier)
            ? std::clamp(clip.speedMultiplier, Clip::minimumStoredSpeed, Clip::maximumStoredSpeed)
            : 1.0;
        repaired.startTime = running;
        repaired.endTime = running + (clip.sourceEnd - clip.sourceStart);
        running = repaired.endTime;
        kept.push_back(repaired);
    }
    if (kept.empty())
        kept.push_back(wholeClip(minimumClipLength));
    return kept;
}

}
