#include "services/ocr/service/TextRecognizer.h"

namespace kestrovane {

std::optional<Rect> RecognizedText::boundingBox(std::size_t begin, std::size_t end) const
{
    std::optional<Rect> united;
    for (const auto& character : characterBoxes) {
        if (character.begin < begin || character.end > end)
            continue;
        united = united ? united->united(character.box) : character.box;
    }
    return united;
}

TextRecognitionError::TextRecognitionError(std::string message)
    : Error("TextRecognitionError", std::move(message))
{
}

}
