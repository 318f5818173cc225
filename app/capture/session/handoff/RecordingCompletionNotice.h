#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane {

// The texts a finished recording's notice is made of, as every recorder tells them.

// The present texts, trimmed, blank ones left out, joined by one blank line; none when none is left.
std::optional<std::string> combinedRecordingCompletionNotice(const std::optional<std::string>& primary,
    const std::optional<std::string>& segmentLoss, const std::optional<std::string>& partialFailure);

// What a recording saved without its damaged segments says, naming the folder they were saved in.
std::string segmentLossNoticeMessage(bool lostOnlyTheEnd, const std::optional<std::filesystem::path>& savedIn);

}
