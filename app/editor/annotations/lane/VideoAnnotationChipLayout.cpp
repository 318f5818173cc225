#include "app/editor/annotations/lane/VideoAnnotationChipLayout.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kestrovane {

namespace {

bool startsEarlier(const VideoAnnotationChip& left, const VideoAnnotationChip& right)
{
    if (left.displayRange.lowerBound != right.displayRange.lowerBound)
        return left.displayRange.lowerBound < right.displayRange.lowerBound;
    return left.displayRange.upperBound < right.displayRange.upperBound;
}

// Chips in first-seen order, each with the display range of its first member.
std::vector<VideoAnnotationChip> collectChips(const std::vector<Annotation>& annotations, const std::vector<Clip>& clips)
{
    std::vector<VideoAnnotationChip> chips;
    std::unordered_map<VideoAnnotationChipKey, std::size_t> chipByKey;
    for (const Annotation& annotation : annotations) {
        if (!annotation.videoTiming)
            continue;
        auto range = annotation.videoTiming->displayRange(clips);
        if (!range)
            continue;
        VideoAnnotationChipKey key = VideoAnnotationChipKey::of(annotation);
        auto [entry, inserted] = chipByKey.try_emplace(key, chips.size());
        if (inserted)
            chips.push_back({ key, {}, *range, 0 });
        chips[entry->second].memberIDs.push_back(annotation.id);
    }
    return chips;
}

// Hidden chips whose ranges run into each other become one group.
std::vector<VideoAnnotationOverflow> overflowGroups(std::vector<VideoAnnotationChip> hidden, int row)
{
    std::stable_sort(hidden.begin(), hidden.end(), [](const VideoAnnotationChip& left, const VideoAnnotationChip& right) {
        return left.displayRange.lowerBound < right.displayRange.lowerBound;
    });
    std::vector<VideoAnnotationOverflow> groups;
    double groupEnd = -std::numeric_limits<double>::infinity();
    for (VideoAnnotationChip& chip : hidden) {
        if (!groups.empty() && groupEnd - VideoAnnotationChipLayout::rowFittingTolerance > chip.displayRange.lowerBound) {
            groupEnd = std::max(groupEnd, chip.displayRange.upperBound);
            groups.back().displayRange.upperBound = groupEnd;
        } else {
            groupEnd = chip.displayRange.upperBound;
            groups.push_back({ {}, chip.displayRange, row });
        }
        groups.back().chips.push_back(std::move(chip));
    }
    return groups;
}

}

VideoAnnotationChipLayoutResult VideoAnnotationChipLayout::layout(const std::vector<Annotation>& annotations, const std::vector<Clip>& clips)
{
    std::vector<VideoAnnotationChip> chips = collectChips(annotations, clips);
    // Stable: chips equal in both bounds keep their first-seen order.
    std::stable_sort(chips.begin(), chips.end(), startsEarlier);

    VideoAnnotationChipLayoutResult result;
    std::vector<double> rowEnds;
    for (VideoAnnotationChip& chip : chips) {
        auto row = std::find_if(rowEnds.begin(), rowEnds.end(), [&](double end) {
            return end <= chip.displayRange.lowerBound + rowFittingTolerance;
        });
        if (row != rowEnds.end()) {
            *row = chip.displayRange.upperBound;
            chip.row = static_cast<int>(row - rowEnds.begin());
        } else if (rowEnds.size() < maximumRows) {
            rowEnds.push_back(chip.displayRange.upperBound);
            chip.row = static_cast<int>(rowEnds.size()) - 1;
        } else {
            chip.row = maximumRows - 1;
            result.hiddenChips.push_back(std::move(chip));
            continue;
        }
        result.chips.push_back(std::move(chip));
    }
    result.rowCount = std::max<int>(1, static_cast<int>(rowEnds.size()));
    result.overflow = overflowGroups(result.hiddenChips, result.rowCount - 1);
    return result;
}

VideoAnnotationChipLayoutResult VideoAnnotationChipLayout::layout(const VideoAnnotationChipLayoutResult& live, const VideoAnnotationRowFreeze& freeze)
{
    int maxRow = std::max(freeze.rowCount - 1, 0);
    std::unordered_set<Uuid> liveHidden;
    for (const VideoAnnotationChip& chip : live.hiddenChips)
        liveHidden.insert(chip.id());

    std::vector<VideoAnnotationChip> chips = live.chips;
    chips.insert(chips.end(), live.hiddenChips.begin(), live.hiddenChips.end());
    std::stable_sort(chips.begin(), chips.end(), startsEarlier);

    VideoAnnotationChipLayoutResult result;
    result.rowCount = freeze.rowCount;
    for (VideoAnnotationChip& chip : chips) {
        std::optional<int> frozenRow;
        for (const Uuid& member : chip.memberIDs) {
            if (auto placement = freeze.placements.find(member); placement != freeze.placements.end()) {
                frozenRow = placement->second;
                break;
            }
        }
        bool hidden = frozenRow ? *frozenRow == VideoAnnotationRowFreeze::hiddenRow : liveHidden.contains(chip.id());
        if (hidden) {
            chip.row = maxRow;
            result.hiddenChips.push_back(std::move(chip));
            continue;
        }
        chip.row = std::clamp(frozenRow.value_or(chip.row), 0, maxRow);
        result.chips.push_back(std::move(chip));
    }
    result.overflow = overflowGroups(result.hiddenChips, maxRow);
    return result;
}

}
