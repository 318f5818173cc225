#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"
#include "platform/exec/MainExecutor.h"

#include <algorithm>
#include <unordered_set>

namespace kestrovane {

namespace {

// Playback starts this long before the first entrance and stops this long after it.
constexpr double previewLeadSeconds = 0.3;
constexpr double previewTailSeconds = 0.9;
// A preview this close to the end would have nothing to show.
constexpr double shortestPreviewSeconds = 0.25;
// It stops this far before the end of the timeline, so playback does not wrap round.
constexpr double previewEndMarginSeconds = 0.1;
// When playback never starts, the run ends after this long.
constexpr double previewStartFallbackSeconds = 3.0;

}

// Earliest lower bound wins between chips under the time: the one that started last is the one the
// viewer just saw enter.
std::optional<VideoAnnotationChip> EditorAnnotations::videoAnnotationMotionPreviewChip(const std::vector<VideoAnnotationChip>& chips, double at)
{
    const VideoAnnotationChip* under = nullptr;
    const VideoAnnotationChip* next = nullptr;
    const VideoAnnotationChip* last = nullptr;
    for (const auto& chip : chips) {
        if (chip.key.isPrivacy)
            continue;
        const double start = chip.displayRange.lowerBound;
        if (start <= at && at < chip.displayRange.upperBound && (!under || start > under->displayRange.lowerBound))
            under = &chip;
        if (start > at && (!next || start < next->displayRange.lowerBound))
            next = &chip;
        if (!last || start > last->displayRange.lowerBound)
            last = &chip;
    }
    const auto* picked = under ? under : next ? next : last;
    return picked ? std::optional(*picked) : std::nullopt;
}

std::vector<Uuid> EditorAnnotations::videoAnnotationMotionPreviewChipMembers() const
{
    const auto chip = videoAnnotationMotionPreviewChip(allVideoAnnotationChips(), m_host.playbackDisplayTime());
    return chip ? chip->memberIDs : std::vector<Uuid> {};
}

// Seeking and playing abandon a running preview, so they happen before this run is published.
void EditorAnnotations::previewVideoAnnotationMotion(const std::vector<Uuid>& ids)
{
    if (m_core.project->mediaKind != MediaKind::video)
        return;
    finishVideoAnnotationMotionPreview();
    if (m_host.isPlayingOrMeantToPlay())
        return;
    // Only the first annotation bearing an identifier counts, as everywhere an identifier is looked up.
    std::unordered_set<Uuid> pending(ids.begin(), ids.end());
    std::optional<double> firstStart;
    for (const auto& annotation : m_core.project->annotations) {
        if (!pending.erase(annotation.id) || !annotation.videoTiming)
            continue;
        if (const auto range = annotation.videoTiming->displayRange(m_core.project->clips))
            firstStart = std::min(firstStart.value_or(range->lowerBound), range->lowerBound);
    }
    if (!firstStart || m_host.timelineDuration() - *firstStart < shortestPreviewSeconds)
        return;
    const double restoreTime = m_host.playbackDisplayTime();
    const double playFrom = std::max(*firstStart - previewLeadSeconds, 0.0);

    m_host.seek(playFrom);
    m_host.mutePreviewSound();
    m_host.play();

    const Uuid token = Uuid::random();
    auto fallback = m_core.mainExecutor().postAfter(previewStartFallbackSeconds, [weakAnnotations = m_core.weakReference(*this), token] {
        if (const auto annotations = weakAnnotations.lock())
            annotations->finishVideoAnnotationMotionPreview(token);
    });
    m_videoAnnotationMotionPreview.set(VideoAnnotationMotionPreview { token, restoreTime, nullptr, std::move(fallback) });

    auto startObserver
        = m_host.whenPlaybackStarts([weakAnnotations = m_core.weakReference(*this), token, lead = *firstStart - playFrom] {
              if (const auto annotations = weakAnnotations.lock())
                  annotations->startVideoAnnotationMotionPreviewTimer(token, lead);
          });
    if (auto record = *m_videoAnnotationMotionPreview; record && record->token == token) {
        record->startObserver = std::move(startObserver);
        m_videoAnnotationMotionPreview.set(std::move(record));
    }
}

// Counted from when playback really started, so a slow start still shows the whole entrance.
void EditorAnnotations::startVideoAnnotationMotionPreviewTimer(const Uuid& ifToken, double lead)
{
    auto record = *m_videoAnnotationMotionPreview;
    if (!record || record->token != ifToken)
        return;
    record->task.cancel();
    const double wait
        = std::max(std::min(m_host.timelineDuration() - m_host.playbackDisplayTime() - previewEndMarginSeconds, lead + previewTailSeconds), 0.0);
    record->task = m_core.mainExecutor().postAfter(wait, [weakAnnotations = m_core.weakReference(*this), token = ifToken] {
        if (const auto annotations = weakAnnotations.lock())
            annotations->finishVideoAnnotationMotionPreview(token);
    });
    m_videoAnnotationMotionPreview.set(std::move(record));
}

void EditorAnnotations::finishVideoAnnotationMotionPreview(const Uuid& ifToken)
{
    if (*m_videoAnnotationMotionPreview && (*m_videoAnnotationMotionPreview)->token == ifToken)
        finishVideoAnnotationMotionPreview();
}

// The run is unpublished first, so the seek and the pause below do not come back to abandon it.
void EditorAnnotations::finishVideoAnnotationMotionPreview()
{
    const auto record = *m_videoAnnotationMotionPreview;
    if (!record)
        return;
    m_videoAnnotationMotionPreview.set(std::nullopt);
    record->cancel();
    m_host.pause();
    m_host.seek(record->restoreTime);
    m_host.restorePreviewSound();
}

void EditorAnnotations::abandonVideoAnnotationMotionPreview()
{
    const auto record = *m_videoAnnotationMotionPreview;
    if (!record)
        return;
    m_videoAnnotationMotionPreview.set(std::nullopt);
    record->cancel();
    m_host.restorePreviewSound();
}

}
