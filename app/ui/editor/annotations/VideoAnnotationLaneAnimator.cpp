#include "app/ui/editor/annotations/VideoAnnotationLaneAnimator.h"

#include "platform/exec/Clock.h"

#include <cmath>

namespace kestrovane {

VideoAnnotationLaneAnimator::VideoAnnotationLaneAnimator(const Clock& clock)
    : m_clock(clock)
{
}

std::size_t VideoAnnotationLaneAnimator::KeyHash::operator()(const Key& key) const
{
    std::size_t hash = std::hash<Uuid>()(key.id);
    hash ^= std::hash<int>()(key.index) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    hash ^= std::hash<int>()(static_cast<int>(key.channel)) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
}

double VideoAnnotationLaneAnimator::now() const { return m_clock.continuousNow(); }

double VideoAnnotationLaneAnimator::valueOf(const Track& track, double at) const
{
    if (!track.animation)
        return track.to;
    const double progress = track.animation->progress(at - track.startedAt);
    if (!std::isfinite(progress))
        return track.to;
    return track.from + (track.to - track.from) * progress;
}

void VideoAnnotationLaneAnimator::setTarget(const Key& key, double target, const std::optional<DSAnimation>& animation)
{
    const auto found = m_tracks.find(key);
    if (found == m_tracks.end()) {
        m_tracks.emplace(key, Track { target, target, now(), std::nullopt });
        return;
    }
    if (found->second.to == target)
        return;
    start(key, valueOf(found->second, now()), target, animation);
}

void VideoAnnotationLaneAnimator::start(const Key& key, double from, double to, const std::optional<DSAnimation>& animation)
{
    m_tracks.insert_or_assign(key, Track { from, to, now(), animation });
}

double VideoAnnotationLaneAnimator::value(const Key& key, double fallback) const
{
    const auto found = m_tracks.find(key);
    return found == m_tracks.end() ? fallback : valueOf(found->second, now());
}

bool VideoAnnotationLaneAnimator::isRunning(const Key& key) const
{
    const auto found = m_tracks.find(key);
    if (found == m_tracks.end() || !found->second.animation)
        return false;
    return !found->second.animation->isFinished(now() - found->second.startedAt);
}

bool VideoAnnotationLaneAnimator::isRunning() const
{
    const double at = now();
    for (const auto& [key, track] : m_tracks)
        if (track.animation && !track.animation->isFinished(at - track.startedAt))
            return true;
    return false;
}

void VideoAnnotationLaneAnimator::retain(const std::function<bool(const Key&)>& keeps)
{
    std::erase_if(m_tracks, [&](const auto& entry) { return !keeps(entry.first); });
}

}
