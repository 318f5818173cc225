#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/annotations/VideoAnnotationChipKey.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace kestrovane {

namespace {

constexpr double duplicateFallbackOffsetSeconds = 0.5;

}

// Sources of one chip get one common new stretch, so their copies form one chip again.
void EditorViewModel::duplicateVideoAnnotations(const std::vector<Uuid>& ids)
{
    if (project->mediaKind == MediaKind::screenshot)
        return;
    m_annotations->settleVideoAnnotationEditing();
    const auto& clips = project->clips;
    const double duration = VideoAnnotationTiming::timelineDuration(clips);
    const std::unordered_set<Uuid> listed(ids.begin(), ids.end());
    std::unordered_map<VideoAnnotationChipKey, VideoAnnotationTiming> placedByKey;
    std::vector<Annotation> copies;
    for (const auto& source : project->annotations) {
        if (!source.videoTiming || !listed.contains(source.id))
            continue;
        const auto key = VideoAnnotationChipKey::of(source);
        auto placed = placedByKey.find(key);
        if (placed == placedByKey.end()) {
            const auto range = source.videoTiming->displayRange(clips);
            if (!range || !(duration > 0))
                continue;
            const auto placement = VideoAnnotationTiming::duplicatePlacement(*range, { 0, duration }, duplicateFallbackOffsetSeconds);
            const auto timing = VideoAnnotationTiming::fromDisplayRange(placement, clips, source.videoTiming->entrance);
            if (!timing)
                continue;
            placed = placedByKey.emplace(key, *timing).first;
        }
        Annotation copy = source;
        copy.id = Uuid::random();
        copy.videoTiming = placed->second;
        copy.videoTiming->entrance = source.videoTiming->entrance;
        copy.videoTiming->unknownRawValues = source.videoTiming->unknownRawValues;
        copies.push_back(std::move(copy));
    }
    if (copies.empty())
        return;
    pauseForVideoAnnotationEditing();

    const auto before = videoAnnotationSelection();
    const std::size_t insertionIndex = project->annotations.size();
    updateProject([&](Project& changed) { changed.annotations.insert(changed.annotations.end(), copies.begin(), copies.end()); });
    stampUpdatedAt();
    activeDrawTool.set(DrawTool::select);
    std::unordered_set<Uuid> copyIDs;
    for (const auto& copy : copies)
        copyIDs.insert(copy.id);
    if (copies.size() == 1) {
        selectAnnotation(copies.front().id, std::nullopt);
    } else {
        selectAnnotation(std::nullopt, std::nullopt);
        selectedVideoAnnotationChipMemberIDs.set(copyIDs);
    }
    const auto after = videoAnnotationSelection();
    if (const auto range = copies.front().videoTiming->displayRange(project->clips))
        seekIntoVideoAnnotationRangeIfOutside(*range);
    registerUndoRedo(
        Localizer::shared().localizedString("Duplicate Annotation"),
        [before, copyIDs](EditorViewModel& editor) {
            editor.updateProject([&](Project& changed) {
                std::erase_if(changed.annotations, [&](const Annotation& annotation) { return copyIDs.contains(annotation.id); });
            });
            editor.restoreVideoAnnotationSelection(before);
        },
        [after, copies, insertionIndex](EditorViewModel& editor) {
            editor.updateProject([&](Project& changed) {
                auto& annotations = changed.annotations;
                const auto at = annotations.begin() + static_cast<std::ptrdiff_t>(std::min(insertionIndex, annotations.size()));
                annotations.insert(at, copies.begin(), copies.end());
            });
            editor.restoreVideoAnnotationSelection(after);
        });
    m_objectWillChange.emit();
}

}
