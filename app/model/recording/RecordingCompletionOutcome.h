#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// How a recording ended, delivered once per recording: saved to a file, or failed; either may carry a
// notice to show with it.
struct RecordingCompletionOutcome {
    enum class Kind { saved, failed };

    static RecordingCompletionOutcome saved(std::filesystem::path url, std::optional<std::string> noticeMessage)
    {
        return { Kind::saved, std::move(url), std::move(noticeMessage) };
    }
    static RecordingCompletionOutcome failed(std::optional<std::string> noticeMessage)
    {
        return { Kind::failed, std::nullopt, std::move(noticeMessage) };
    }

    Kind kind = Kind::failed;
    // Present exactly when saved.
    std::optional<std::filesystem::path> url;
    std::optional<std::string> noticeMessage;

    // "saved", "savedWithNotice", "failed" or "failedWithNotice".
    std::string_view logName() const;

    bool operator==(const RecordingCompletionOutcome&) const = default;
};

}
