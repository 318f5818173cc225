#pragma once

#include "services/ocr/service/TextRecognizer.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane {

// Text recognition by Tesseract's LSTM engine. Lines are the engine's text lines in its reading order;
// a line's text is its words joined by single spaces, and its characters are boxed by the engine's
// symbols (the spaces between words have none). Tesseract detects no language, so every requested
// language is loaded; it has no fast level, so the fast request without language correction leaves
// its dictionaries out, and reads the lines that layout analysis finds one at a time, so that a caller
// who stops at the first line with text leaves the rest unread. Each call runs its own engine.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    // The language data in `tessdata`, or where the engine finds it by default.
    explicit TesseractTextRecognizer(std::optional<std::filesystem::path> tessdata = {});

    void perform(const QImage&, const TextRecognitionRequest&, const Observer& observe) const override;

    // The engine's names of the languages, joined by '+': "ja-JP", "en-US" become "jpn+eng". Throws
    // TextRecognitionError for a language it has no name for.
    static std::string tessdataLanguages(const std::vector<std::string>& recognitionLanguages);

private:
    std::optional<std::filesystem::path> m_tessdata;
};

}
