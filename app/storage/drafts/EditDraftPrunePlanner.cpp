#include "app/storage/drafts/EditDraftPrunePlanner.h"

#include <algorithm>
#include <chrono>

namespace kestrovane::EditDraftPrunePlanner {

namespace {

using Kind = Candidate::Kind;

// Oldest first; at equal times a draft that cannot be offered goes before one that can.
void orderOldestFirst(std::vector<Candidate>& candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& left, const Candidate& right) {
        if (left.writtenAt != right.writtenAt)
            return left.writtenAt < right.writtenAt;
        return left.kind != Kind::restorable && right.kind == Kind::restorable;
    });
}

std::vector<Candidate> removeByKindAndAge(const std::vector<Candidate>& candidates, Iso8601::Instant cutoff,
    const std::unordered_set<Uuid>& protecting, std::vector<Uuid>& removed)
{
    std::vector<Candidate> kept;
    for (const auto& candidate : candidates) {
        bool remove = candidate.kind != Kind::newer && !protecting.contains(candidate.draftID)
            && (candidate.kind == Kind::incomplete || candidate.writtenAt < cutoff);
        if (remove)
            removed.push_back(candidate.draftID);
        else
            kept.push_back(candidate);
    }
    return kept;
}

std::vector<Candidate> removeBeyondCount(const std::vector<Candidate>& candidates, std::int64_t maximumCount,
    const std::unordered_set<Uuid>& protecting, std::vector<Uuid>& removed)
{
    auto count = std::count_if(candidates.begin(), candidates.end(), [](const Candidate& candidate) { return candidate.kind == Kind::restorable; });
    std::vector<Candidate> kept;
    for (const auto& candidate : candidates) {
        if (count > maximumCount && candidate.kind == Kind::restorable && !protecting.contains(candidate.draftID)) {
            removed.push_back(candidate.draftID);
            --count;
        } else {
            kept.push_back(candidate);
        }
    }
    return kept;
}

void removeBeyondTotalSize(const std::vector<Candidate>& candidates, std::int64_t maximumTotalBytes,
    const std::unordered_set<Uuid>& protecting, std::vector<Uuid>& removed)
{
    std::int64_t total = 0;
    for (const auto& candidate : candidates) {
        if (candidate.kind != Kind::newer)
            total += candidate.sizeBytes;
    }
    // Drafts that cannot be offered go before restorable ones, each group oldest first.
    std::vector<const Candidate*> order;
    for (const auto& candidate : candidates) {
        if (candidate.kind != Kind::restorable)
            order.push_back(&candidate);
    }
    for (const auto& candidate : candidates) {
        if (candidate.kind == Kind::restorable)
            order.push_back(&candidate);
    }
    for (const Candidate* candidate : order) {
        if (total <= maximumTotalBytes)
            return;
        if (candidate->kind == Kind::newer || protecting.contains(candidate->draftID))
            continue;
        removed.push_back(candidate->draftID);
        total -= candidate->sizeBytes;
    }
}

}

std::vector<Uuid> draftsToRemove(std::vector<Candidate> candidates, Iso8601::Instant now, const std::unordered_set<Uuid>& protecting, const EditDraftLimits& limits)
{
    auto cutoff = now - std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(limits.maximumAge));
    orderOldestFirst(candidates);
    std::vector<Uuid> removed;
    auto kept = removeByKindAndAge(candidates, cutoff, protecting, removed);
    kept = removeBeyondCount(kept, limits.maximumDraftCount, protecting, removed);
    removeBeyondTotalSize(kept, limits.maximumTotalBytes, protecting, removed);
    return removed;
}

}
