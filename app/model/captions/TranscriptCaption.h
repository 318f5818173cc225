#pragma once

#include "app/model/captions/TranscriptAudioMap.h"
#include "app/model/captions/TranscriptWord.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// One caption as the user sees and edits it, in recognised-audio time. Code that assembles a caption
// from its fields checks it with validate().
struct TranscriptCaption {
    Uuid id;
    TranscriptTimeRange audioRange;
    std::string text;
    // Absent when no word timings are known; an empty list is a different value and stays one.
    std::optional<std::vector<TranscriptWord>> words;

    static constexpr std::size_t maximumWordCount = 65536;
    static constexpr std::size_t maximumCaptionCount = 20000;

    // The rules of one caption: text size, word count and sizes, words joining to the text, and words
    // in order inside the caption's range. Throws TranscriptError::invalidRecognition.
    void validate() const;
    // The rules of the captions of one recognition: count, unique identifiers, each caption, the word
    // text total, then coverage by the audio map (invalidAudioMapping); the rest invalidRecognition.
    static void validate(const std::vector<TranscriptCaption>&, const TranscriptAudioMap&);

    // A copy with the new text; the words stay only when they still join to it.
    TranscriptCaption replacingText(std::string text) const;
    // A copy over the new range with every word carried along proportionally, endpoints exactly.
    // Throws invalidTimeRange when a word would collapse.
    TranscriptCaption replacingTiming(const TranscriptTimeRange&) const;

    bool hasWords() const { return words.has_value(); }

    // Reading checks the caption with validate().
    static TranscriptCaption decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const TranscriptCaption&, const CodingPath& = {});

    bool operator==(const TranscriptCaption&) const;
};

}
