#include "app/diagnostics/feedback/FeedbackCategory.h"

#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

namespace {

struct CategoryEntry {
    FeedbackCategory category;
    std::string_view raw;
    std::string_view title;
};

constexpr CategoryEntry categories[] = {
    { FeedbackCategory::problem, "problem", "Problem" },
    { FeedbackCategory::request, "request", "Request" },
    { FeedbackCategory::other, "other", "Other" },
};

const CategoryEntry& entry(FeedbackCategory category)
{
    return *std::find_if(std::begin(categories), std::end(categories), [category](const CategoryEntry& candidate) { return candidate.category == category; });
}

}

std::string_view rawValue(FeedbackCategory category)
{
    return entry(category).raw;
}

std::optional<FeedbackCategory> feedbackCategory(std::string_view raw)
{
    for (const CategoryEntry& candidate : categories) {
        if (candidate.raw == raw)
            return candidate.category;
    }
    return std::nullopt;
}

std::string localizedTitleString(FeedbackCategory category)
{
    return Localizer::shared().localizedString(entry(category).title);
}

}
