#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "platform/playback/PreviewPlayer.h"
#include "platform/signal/FirstValue.h"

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
std::optional<VideoAnnotationChip> EditorViewModel::videoAnnotationMotionPreviewChip(const std::vector<VideoAnnotationChip>& chips, double at)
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

std::vector<Uuid> EditorViewModel::videoAnnotationMotionPreviewChipMembers() const
{
    const auto chip = videoAnnotationMotionPreviewChip(m_annotations->allVideoAnnotationChips(), playbackDisplayTime());
    return chip ? chip->memberIDs : std::vector<Uuid> {};
}

// Seeking and playing abandon a running preview, so they happen before this run is published.
void EditorViewModel::previewVideoAnnotationMotion(const std::vector<Uuid>& ids)
{
    if (project->mediaKind != MediaKind::video)
        return;
    finishVideoAnnotationMotionPreview();
    if (*isPlaying || playbackIntent == PlaybackIntent::playing)
        return;
    // Only the first annotation bearing an identifier counts, as everywhere an identifier is looked up.
    std::unordered_set<Uuid> pending(ids.begin(), ids.end());
    std::optional<double> firstStart;
    for (const auto& annotation : project->annotations) {
        if (!pending.erase(annotation.id) || !annotation.videoTiming)
            continue;
        if (const auto range = annotation.videoTiming->displayRange(project->clips))
            firstStart = std::min(firstStart.value_or(range->lowerBound), range->lowerBound);
    }
    if (!firstStart || timeline().timelineDuration() - *firstStart < shortestPreviewSeconds)
        return;
    const double restoreTime = playbackDisplayTime();
    const double playFrom = std::max(*firstStart - previewLeadSeconds, 0.0);

    seek(playFrom);
    if (m_player)
        m_player->setVolume(0);
    play();

    const Uuid token = Uuid::random();
    auto fallback = m_services.mainExecutor->postAfter(previewStartFallbackSeconds, [weakEditor = weak_from_this(), token] {
        if (const auto editor = weakEditor.lock())
            editor->finishVideoAnnotationMotionPreview(token);
    });
    videoAnnotationMotionPreview.set(VideoAnnotationMotionPreview { token, restoreTime, nullptr, std::move(fallback) });

    auto startObserver = connectFirstValue<bool>(
        isPlaying, [](const bool& playing) { return playing; },
        [weakEditor = weak_from_this(), token, lead = *firstStart - playFrom](const bool&) {
            if (const auto editor = weakEditor.lock())
                editor->startVideoAnnotationMotionPreviewTimer(token, lead);
        });
    if (auto record = *videoAnnotationMotionPreview; record && record->token == token) {
        record->startObserver = std::move(startObserver);
        videoAnnotationMotionPreview.set(std::move(record));
    }
}

// Counted from when playback really started, so a slow start still shows the whole entrance.
void EditorViewModel::startVideoAnnotationMotionPreviewTimer(const Uuid& ifToken, double lead)
{
    auto record = *videoAnnotationMotionPreview;
    if (!record || record->token != ifToken)
        return;
    record->task.cancel();
    const double wait
        = std::max(std::min(timeline().timelineDuration() - playbackDisplayTime() - previewEndMarginSeconds, lead + previewTailSeconds), 0.0);
    record->task = m_services.mainExecutor->postAfter(wait, [weakEditor = weak_from_this(), token = ifToken] {
        if (const auto editor = weakEditor.lock())
            editor->finishVideoAnnotationMotionPreview(token);
    });
    videoAnnotationMotionPreview.set(std::move(record));
}

void EditorViewModel::finishVideoAnnotationMotionPreview(const Uuid& ifToken)
{
    if (*videoAnnotationMotionPreview && (*videoAnnotationMotionPreview)->token == ifToken)
        finishVideoAnnotationMotionPreview();
}

// The run is unpublished first, so the seek and the pause below do not come back to abandon it.
void EditorViewModel::finishVideoAnnotationMotionPreview()
{
    const auto record = *videoAnnotationMotionPreview;
    if (!record)
        return;
    videoAnnotationMotionPreview.set(std::nullopt);
    record->cancel();
    pause();
    seek(record->restoreTime);
    applyVolumeToPlayer();
}

void EditorViewModel::abandonVideoAnnotationMotionPreview()
{
    const auto record = *videoAnnotationMotionPreview;
    if (!record)
        return;
    videoAnnotationMotionPreview.set(std::nullopt);
    record->cancel();
    applyVolumeToPlayer();
}

}
