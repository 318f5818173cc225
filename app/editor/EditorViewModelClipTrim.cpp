#include "app/editor/EditorViewModel.h"

#include "app/editor/EditorPreviewCoordinator.h"
#include "platform/exec/Clock.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// Less than this is kept of a clip only where its available media leaves no more.
constexpr double minimumTrimmedLength = 1.0;

}

// A proposal that is not a number would pass both clamps and poison every length computed from the
// clip, so it changes nothing.
void EditorViewModel::trimClipStart(Uuid clipID, double newSourceStart)
{
    if (!std::isfinite(newSourceStart))
        return;
    writeClip(clipID, [&](Clip& clip) {
        const double upperBound = std::max(clip.availableStart, clip.sourceEnd - minimumTrimmedLength);
        clip.sourceStart = std::min(std::max(newSourceStart, clip.availableStart), upperBound);
    });
}

void EditorViewModel::trimClipEnd(Uuid clipID, double newSourceEnd)
{
    if (!std::isfinite(newSourceEnd))
        return;
    writeClip(clipID, [&](Clip& clip) {
        const double lowerBound = std::min(clip.sourceStart + minimumTrimmedLength, clip.availableEnd);
        clip.sourceEnd = std::max(std::min(newSourceEnd, clip.availableEnd), lowerBound);
    });
}

void EditorViewModel::endTrim()
{
    finishPendingTrimChangeIfNeeded();
}

void EditorViewModel::finishPendingTrimChangeIfNeeded()
{
    if (!trimSnapshot)
        return;
    ClipsSnapshot before = std::move(*trimSnapshot);
    setTrimSnapshot(std::nullopt);
    commitTrimChange(before, Localizer::shared().localizedString("Trim"));
}

// The drag changed only source ranges; the layout, the zoom spans and the preview follow once, here.
void EditorViewModel::commitTrimChange(const ClipsSnapshot& before, const std::string& actionName)
{
    recalculateTimelinePositions();
    pruneZoomSpansToClips();
    stampUpdatedAt();
    previewCoordinator().schedulePreviewRebuild(*this);
    ClipsSnapshot after = captureClipsSnapshot();
    if (after.clips != before.clips)
        registerClipsUndoRedo(actionName, before, std::move(after));
}

void EditorViewModel::resetClipTrim(Uuid clipID)
{
    const Clip* clip = findClip(*project, clipID);
    if (!clip)
        return;
    const double availableStart = clip->availableStart;
    const double availableEnd = clip->availableEnd;
    finishVideoAnnotationTextInput();
    selectClip(clipID);
    const ClipsSnapshot before = captureClipsSnapshot();
    writeClip(clipID, [&](Clip& reset) { reset.sourceStart = availableStart; });
    writeClip(clipID, [&](Clip& reset) { reset.sourceEnd = availableEnd; });
    commitTrimChange(before, Localizer::shared().localizedString("Reset Trim"));
}

}
