#pragma once

#include "platform/error/Error.h"
#include "platform/geometry/Rect.h"

#include <QImage>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// How one recognition pass runs.
struct TextRecognitionRequest {
    enum class Level { fast, accurate };

    Level recognitionLevel = Level::accurate;
    bool usesLanguageCorrection = true;
    bool automaticallyDetectsLanguage = true;
    // BCP 47 tags in order of preference ("ja-JP", "en-US").
    std::vector<std::string> recognitionLanguages;

    bool operator==(const TextRecognitionRequest&) const = default;
};

// The recognizer's reading of one line: its text, and the boxes of the characters it saw, by their
// byte ranges in the text. Boxes are normalised with the origin at the lower left.
struct RecognizedText {
    struct CharacterBox {
        std::size_t begin = 0;
        std::size_t end = 0;
        Rect box;

        bool operator==(const CharacterBox&) const = default;
    };

    std::string string;
    std::vector<CharacterBox> characterBoxes;

    // The union of the boxes whose range lies inside [begin, end); none when no box does.
    std::optional<Rect> boundingBox(std::size_t begin, std::size_t end) const;

    bool operator==(const RecognizedText&) const = default;
};

// One text line the recognizer found, with its box and its best reading, if it has one.
struct TextObservation {
    Rect boundingBox;
    std::optional<RecognizedText> topCandidate;

    bool operator==(const TextObservation&) const = default;
};

// A recognition engine failed (its language data is missing, say); the message is the engine's.
class TextRecognitionError : public Error {
public:
    explicit TextRecognitionError(std::string message);
};

// Recognises the text lines of an image, in reading order, in one synchronous pass that shares no state
// with any other call.
class TextRecognizer {
public:
    // Answers whether to go on to the next line.
    using Observer = std::function<bool(const TextObservation&)>;

    virtual ~TextRecognizer() = default;
    // Hands each line to `observe` as it is recognised, until it answers false; a recognizer that can
    // read line by line then leaves the rest of the image unread. Throws TextRecognitionError.
    virtual void perform(const QImage&, const TextRecognitionRequest&, const Observer& observe) const = 0;
};

}
