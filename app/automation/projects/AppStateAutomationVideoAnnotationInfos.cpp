#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/model/captions/CaptionTimelineMapper.h"
#include "app/model/captions/CaptionTimelineMappingError.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

using Occurrence = AutomationVideoAnnotationInfo::Occurrence;

// The bytes of a record's compact encoding; nlohmann's default object sorts its keys and leaves
// slashes unescaped, as the budget counts them. Throws CodingError for a value JSON cannot carry.
template<typename Record>
std::size_t encodedSize(const Record& record)
{
    return Record::encode(record).dump().size();
}

// The clips laid end to end, each lasting its source length over max(speed, 0.0001) as the
// snapshot's own clips do: a stored speed of 0 or below must not make the occurrence times infinite
// or negative and drop the whole list. Throws CaptionTimelineMappingError for clips it refuses.
std::vector<ClipTimelineMap::Entry> timelineLayout(std::vector<Clip> clips)
{
    for (Clip& clip : clips)
        clip.speedMultiplier = clip.effectiveSpeed();
    return CaptionTimelineMapper::position(clips);
}

std::optional<Occurrence> occurrence(const VideoAnnotationTiming& timing, const ClipTimelineMap::Entry& entry)
{
    const Clip& clip = entry.clip;
    const double start = std::max(timing.sourceStart, clip.sourceStart);
    const double end = std::min(timing.sourceEnd, clip.sourceEnd);
    if (!(end > start))
        return std::nullopt;
    const double speed = clip.effectiveSpeed();
    return Occurrence { clip.id.string(), start, end, entry.displayStart + (start - clip.sourceStart) / speed,
        entry.displayStart + (end - clip.sourceStart) / speed };
}

// Fills the entries within the budget; false as soon as they would not fit.
bool collectWithinBudget(const std::vector<Annotation>& annotations, const std::vector<AutomationAnnotationInfo>& annotationInfos,
    const std::vector<ClipTimelineMap::Entry>& layout, std::size_t maximumBytes, std::vector<AutomationVideoAnnotationInfo>& entries)
{
    // The brackets of the list.
    std::size_t used = 2;
    const std::size_t count = std::min(annotations.size(), annotationInfos.size());
    for (std::size_t index = 0; index < count; ++index) {
        const auto& timing = annotations[index].videoTiming;
        if (!timing)
            continue;
        AutomationVideoAnnotationInfo record { annotations[index].id.string(), annotationInfos[index], timing->clipID.string(), timing->sourceStart,
            timing->sourceEnd, std::string(rawValue(timing->entrance)), {} };
        std::size_t size = encodedSize(record);
        const std::size_t room = maximumBytes > used ? maximumBytes - used : 0;
        if (room < size)
            return false;
        for (const auto& entry : layout) {
            auto found = occurrence(*timing, entry);
            if (!found)
                continue;
            const std::size_t cost = encodedSize(*found) + (record.occurrences.empty() ? 0 : 1);
            if (room - size < cost)
                return false;
            size += cost;
            record.occurrences.push_back(std::move(*found));
        }
        const std::size_t total = size + (entries.empty() ? 0 : 1);
        if (room < total)
            return false;
        used += total;
        entries.push_back(std::move(record));
    }
    return true;
}

}

AppStateAutomation::VideoAnnotationInfos AppStateAutomation::automationVideoAnnotationInfos(const EditorViewModel& editor,
    const std::vector<AutomationAnnotationInfo>& annotationInfos, std::size_t maximumBytes)
{
    const Project& project = *editor.project;
    if (project.mediaKind != MediaKind::video)
        return {};
    try {
        const auto layout = timelineLayout(project.clips);
        VideoAnnotationInfos infos;
        if (!collectWithinBudget(project.annotations, annotationInfos, layout, maximumBytes, infos.entries))
            return { {}, true };
        return infos;
    } catch (const CaptionTimelineMappingError&) {
        return { {}, true };
    } catch (const CodingError&) {
        // A record or an occurrence holds a number JSON cannot carry.
        return { {}, true };
    }
}

}
