#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/annotations/lane/VideoAnnotationChipKey.h"
#include "app/editor/core/EditorCore.h"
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
void EditorAnnotations::duplicateVideoAnnotations(const std::vector<Uuid>& ids)
{
    if (m_core.project->mediaKind == MediaKind::screenshot)
        return;
    settleVideoAnnotationEditing();
    const auto& clips = m_core.project->clips;
    const double duration = VideoAnnotationTiming::timelineDuration(clips);
    const std::unordered_set<Uuid> listed(ids.begin(), ids.end());
    std::unordered_map<VideoAnnotationChipKey, VideoAnnotationTiming> placedByKey;
    std::vector<Annotation> copies;
    for (const auto& source : m_core.project->annotations) {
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
    const std::size_t insertionIndex = m_core.project->annotations.size();
    m_core.updateProject([&](Project& changed) { changed.annotations.insert(changed.annotations.end(), copies.begin(), copies.end()); });
    m_core.stampUpdatedAt();
    m_host.setActiveDrawTool(DrawTool::select);
    std::unordered_set<Uuid> copyIDs;
    for (const auto& copy : copies)
        copyIDs.insert(copy.id);
    if (copies.size() == 1) {
        selectAnnotation(copies.front().id, std::nullopt);
    } else {
        selectAnnotation(std::nullopt, std::nullopt);
        m_selectedVideoAnnotationChipMemberIDs.set(copyIDs);
    }
    const auto after = videoAnnotationSelection();
    if (const auto range = copies.front().videoTiming->displayRange(m_core.project->clips))
        seekIntoVideoAnnotationRangeIfOutside(*range);
    m_core.registerUndoRedo(
        Localizer::shared().localizedString("Duplicate Annotation"),
        [this, before, copyIDs] {
            m_core.updateProject([&](Project& changed) {
                std::erase_if(changed.annotations, [&](const Annotation& annotation) { return copyIDs.contains(annotation.id); });
            });
            restoreVideoAnnotationSelection(before);
        },
        [this, after, copies, insertionIndex] {
            m_core.updateProject([&](Project& changed) {
                auto& annotations = changed.annotations;
                const auto at = annotations.begin() + static_cast<std::ptrdiff_t>(std::min(insertionIndex, annotations.size()));
                annotations.insert(at, copies.begin(), copies.end());
            });
            restoreVideoAnnotationSelection(after);
        });
    m_core.objectWillChange().emit();
}

}
