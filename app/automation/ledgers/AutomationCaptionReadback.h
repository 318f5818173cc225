#pragma once

#include "app/model/captions/TranscriptDocument.h"
#include "app/model/timeline/Clip.h"
#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The captions of one open project as pages of JSON records, each caption with every place its audio
// is still shown on the edited timeline. A page is bounded by a caption count and by the byte size of
// its reply; a caption is never split across pages. Pure functions of their arguments, main thread.
namespace AutomationCaptionReadback {

// One stretch of a caption's audio as one clip shows it: in recognised-audio, source and timeline time.
struct Occurrence {
    std::string clipId;
    double audioStart = 0;
    double audioEnd = 0;
    double sourceStart = 0;
    double sourceEnd = 0;
    double timelineStart = 0;
    double timelineEnd = 0;
    bool operator==(const Occurrence&) const = default;
};

struct Caption {
    std::string id;
    std::string text;
    double audioStart = 0;
    double audioEnd = 0;
    // Clip by clip in timeline order, within a clip by audio-map span; empty when all was trimmed away.
    std::vector<Occurrence> occurrences;
    bool operator==(const Caption&) const = default;
};

// Every member is always written; an absent one as null.
struct Page {
    std::string projectId;
    std::optional<std::string> recognitionId;
    std::optional<std::string> pendingRecognitionId;
    bool pendingRecognition = false;
    std::int64_t offset = 0;
    std::int64_t limit = 0;
    std::int64_t total = 0;
    std::optional<std::int64_t> nextOffset;
    std::vector<Caption> captions;
    bool operator==(const Page&) const = default;
};

class Failure : public Error {
public:
    enum class Kind { invalidPagination, invalidTimeline, entryTooLarge, responseTooLarge };

    explicit Failure(Kind);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

inline constexpr std::int64_t maximumLimit = 500;

// Throws Failure; an error of the encoder (text that is not UTF-8) propagates as it is.
Page page(const Uuid& projectID, const std::optional<TranscriptDocument>& document, const std::vector<Clip>& clips, std::int64_t offset,
    std::int64_t limit, std::int64_t maximumBytes);

nlohmann::json json(const Occurrence&);
nlohmann::json json(const Caption&);
nlohmann::json json(const Page&);

// The one encoding of every size measured here and of the reply: compact, keys in byte order, "/" as
// it is. Throws nlohmann's type_error for text that is not UTF-8.
std::string encoded(const nlohmann::json&);

}

template<>
struct EnumRawValues<AutomationCaptionReadback::Failure::Kind> {
    using Kind = AutomationCaptionReadback::Failure::Kind;
    static constexpr std::string_view typeName = "AutomationCaptionReadback.Failure";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::invalidPagination, "invalidPagination" },
        { Kind::invalidTimeline, "invalidTimeline" },
        { Kind::entryTooLarge, "entryTooLarge" },
        { Kind::responseTooLarge, "responseTooLarge" },
    };
};

}
