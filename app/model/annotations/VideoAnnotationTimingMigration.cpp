#include "app/model/annotations/VideoAnnotationTimingMigration.h"

#include "app/model/coding/HashCombine.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace kestrovane {

namespace {

using ClipIndex = std::unordered_map<Uuid, std::size_t>;

ClipIndex indexClips(const std::vector<Clip>& clips)
{
    ClipIndex index;
    for (std::size_t position = 0; position < clips.size(); ++position)
        index.try_emplace(clips[position].id, position);
    return index;
}

// Copies stored once per clip agree in everything but their id and anchor.
bool sameExceptIdentityAndAnchor(const Annotation& left, const Annotation& right)
{
    const VideoAnnotationTiming& leftTiming = *left.videoTiming;
    const VideoAnnotationTiming& rightTiming = *right.videoTiming;
    return leftTiming.sourceStart == rightTiming.sourceStart && leftTiming.sourceEnd == rightTiming.sourceEnd
        && leftTiming.entrance == rightTiming.entrance && leftTiming.unknownRawValues == rightTiming.unknownRawValues
        && left.kind == right.kind && left.color == right.color && left.lineWidth == right.lineWidth
        && left.textBackground == right.textBackground;
}

// Agrees with sameExceptIdentityAndAnchor: every field it compares by value is mixed in, except texts,
// which compare by canonical equivalence and so only add their kind.
std::size_t copyHash(const Annotation& annotation)
{
    const VideoAnnotationTiming& timing = *annotation.videoTiming;
    std::size_t seed = annotation.kind.index();
    hashCombine(seed, timing.sourceStart);
    hashCombine(seed, timing.sourceEnd);
    hashCombine(seed, static_cast<int>(timing.entrance));
    hashCombine(seed, hashValue(timing.unknownRawValues));
    hashCombine(seed, hashValue(annotation.color));
    hashCombine(seed, annotation.lineWidth);
    hashCombine(seed, annotation.textBackground);
    return seed;
}

class CopyCollapse {
public:
    CopyCollapse(const std::vector<Annotation>& work, const std::vector<Clip>& clips, const ClipIndex& clipIndex)
        : m_work(work)
        , m_clips(clips)
        , m_clipIndex(clipIndex)
    {
        // Candidates for a group are looked up by hash, so a long list is not compared pairwise.
        for (std::size_t position = 0; position < work.size(); ++position) {
            if (work[position].videoTiming)
                m_candidates[copyHash(work[position])].push_back(position);
        }
    }

    void run()
    {
        for (std::size_t position = 0; position < m_work.size(); ++position) {
            const Annotation& visited = m_work[position];
            if (visited.videoTiming && !isSettled(visited.id))
                collapseGroupOf(position);
        }
    }

    const std::unordered_set<Uuid>& dropped() const { return m_drop; }
    const std::unordered_set<Uuid>& kept() const { return m_keep; }

private:
    bool isSettled(const Uuid& id) const { return m_drop.contains(id) || m_keep.contains(id); }

    void collapseGroupOf(std::size_t position)
    {
        const Annotation& first = m_work[position];
        std::vector<std::size_t> group;
        std::map<std::size_t, std::size_t> countPerClip;
        for (std::size_t member : m_candidates[copyHash(first)]) {
            const Annotation& candidate = m_work[member];
            if (member < position || isSettled(candidate.id) || !sameExceptIdentityAndAnchor(candidate, first))
                continue;
            group.push_back(member);
            ++countPerClip[m_clipIndex.at(candidate.videoTiming->clipID)];
        }
        if (countPerClip.size() < 2)
            return;
        const VideoAnnotationTiming& timing = *first.videoTiming;
        std::vector<std::size_t> overlapping;
        for (std::size_t clip = 0; clip < m_clips.size(); ++clip) {
            if (rangesOverlap(timing.sourceStart, timing.sourceEnd, m_clips[clip].availableStart, m_clips[clip].availableEnd))
                overlapping.push_back(clip);
        }
        if (overlapping.empty())
            return;
        for (const auto& [clip, count] : countPerClip) {
            if (!std::binary_search(overlapping.begin(), overlapping.end(), clip))
                return;
        }
        auto countOn = [&](std::size_t clip) {
            auto found = countPerClip.find(clip);
            return found == countPerClip.end() ? 0 : found->second;
        };
        std::size_t expected = countOn(overlapping.front());
        if (std::any_of(overlapping.begin(), overlapping.end(), [&](std::size_t clip) { return countOn(clip) != expected; }))
            return;
        std::size_t firstClip = countPerClip.begin()->first;
        for (std::size_t member : group) {
            const Annotation& copy = m_work[member];
            if (m_clipIndex.at(copy.videoTiming->clipID) == firstClip)
                m_keep.insert(copy.id);
            else
                m_drop.insert(copy.id);
        }
    }

    const std::vector<Annotation>& m_work;
    const std::vector<Clip>& m_clips;
    const ClipIndex& m_clipIndex;
    std::unordered_map<std::size_t, std::vector<std::size_t>> m_candidates;
    std::unordered_set<Uuid> m_drop;
    std::unordered_set<Uuid> m_keep;
};

// Keeps an annotation that only its anchor clip shows within that clip's media. Returns false when
// nothing of it is left.
bool confineToAnchor(VideoAnnotationTiming& timing, const std::vector<Clip>& clips, std::size_t anchor)
{
    bool shownElsewhere = false;
    for (std::size_t clip = 0; clip < clips.size(); ++clip) {
        if (clip != anchor && rangesOverlap(timing.sourceStart, timing.sourceEnd, clips[clip].availableStart, clips[clip].availableEnd)) {
            shownElsewhere = true;
            break;
        }
    }
    if (!shownElsewhere)
        return true;
    timing.sourceStart = std::max(timing.sourceStart, clips[anchor].availableStart);
    timing.sourceEnd = std::min(timing.sourceEnd, clips[anchor].availableEnd);
    return timing.sourceEnd > timing.sourceStart;
}

}

std::vector<Annotation> VideoAnnotationTimingMigration::migrated(const std::vector<Annotation>& annotations, const std::vector<Clip>& clips)
{
    if (std::none_of(annotations.begin(), annotations.end(), [](const Annotation& annotation) { return annotation.videoTiming.has_value(); }))
        return annotations;

    ClipIndex clipIndex = indexClips(clips);
    std::vector<Annotation> work;
    work.reserve(annotations.size());
    for (const Annotation& annotation : annotations) {
        if (!annotation.videoTiming || clipIndex.contains(annotation.videoTiming->clipID))
            work.push_back(annotation);
    }

    CopyCollapse collapse(work, clips, clipIndex);
    collapse.run();

    std::vector<Annotation> confined;
    confined.reserve(work.size());
    for (Annotation& annotation : work) {
        if (collapse.dropped().contains(annotation.id))
            continue;
        if (annotation.videoTiming && !collapse.kept().contains(annotation.id)
            && !confineToAnchor(*annotation.videoTiming, clips, clipIndex.at(annotation.videoTiming->clipID)))
            continue;
        confined.push_back(std::move(annotation));
    }
    return VideoAnnotationTiming::reanchored(std::move(confined), clips);
}

}
