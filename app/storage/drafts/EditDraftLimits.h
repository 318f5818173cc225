#pragma once

#include <cstdint>

namespace kestrovane {

// The size, count and age limits of the draft store; the application uses production() everywhere.
struct EditDraftLimits {
    std::int64_t maximumDraftBytes = 0; // "draft.json" plus its screenshot image
    std::int64_t maximumDraftCount = 0; // restorable drafts kept
    std::int64_t maximumTotalBytes = 0; // every draft but those of newer versions
    double maximumAge = 0; // seconds

    static constexpr EditDraftLimits production()
    {
        return { 64 * 1024 * 1024, 10, 256 * 1024 * 1024, 30 * 24 * 60 * 60 };
    }

    bool operator==(const EditDraftLimits&) const = default;
};

}
