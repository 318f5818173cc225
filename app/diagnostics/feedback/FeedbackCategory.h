#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// What kind of feedback a report is, in the order of the form's picker.
enum class FeedbackCategory { problem, request, other };

inline constexpr std::array allFeedbackCategories { FeedbackCategory::problem, FeedbackCategory::request, FeedbackCategory::other };

// "problem", "request", "other".
std::string_view rawValue(FeedbackCategory);
// None for any other text.
std::optional<FeedbackCategory> feedbackCategory(std::string_view rawValue);
// "Problem", "Request", "Other", localized: what a report carries as its category.
std::string localizedTitleString(FeedbackCategory);

}
