#include "services/ocr/service/TesseractTextRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

namespace kestrovane {

namespace {

// By the language subtag of a BCP 47 tag.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> tessdataNames { {
    { "ja", "jpn" },
    { "en", "eng" },
} };

// Screens, not scans: the engine would otherwise guess a resolution and say so on every call.
constexpr int screenPixelsPerInch = 96;

struct TesseractText {
    char* text = nullptr;
    ~TesseractText() { delete[] text; }
};

// Pixel boxes of the prepared image, top-left origin, to normalised ones with the origin at the lower left.
class NormalisedBoxes {
public:
    NormalisedBoxes(int width, int height)
        : m_width(width)
        , m_height(height)
    {
    }

    Rect operator()(int left, int top, int right, int bottom) const
    {
        return { double(left) / m_width, double(m_height - bottom) / m_height, double(right - left) / m_width, double(bottom - top) / m_height };
    }

private:
    double m_width;
    double m_height;
};

std::unique_ptr<tesseract::TessBaseAPI> startedEngine(const std::optional<std::filesystem::path>& tessdata, const TextRecognitionRequest& request)
{
    const std::string languages = TesseractTextRecognizer::tessdataLanguages(request.recognitionLanguages);
    std::vector<std::string> names;
    std::vector<std::string> values;
    if (request.recognitionLevel == TextRecognitionRequest::Level::fast && !request.usesLanguageCorrection) {
        names = { "load_system_dawg", "load_freq_dawg" };
        values = { "0", "0" };
    }
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    const std::string folder = tessdata ? tessdata->string() : std::string();
    if (engine->Init(tessdata ? folder.c_str() : nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
        throw TextRecognitionError("Tesseract could not load the language data \"" + languages + "\".");
    return engine;
}

std::vector<TextObservation> readLines(tesseract::ResultIterator& iterator, const NormalisedBoxes& normalised)
{
    std::vector<TextObservation> lines;
    iterator.Begin();
    do {
        if (iterator.Empty(tesseract::RIL_SYMBOL))
            continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        if (lines.empty() || iterator.IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            iterator.BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
            lines.push_back({ normalised(left, top, right, bottom), RecognizedText {} });
        }
        RecognizedText& line = *lines.back().topCandidate;
        if (iterator.IsAtBeginningOf(tesseract::RIL_WORD) && !line.string.empty())
            line.string += ' ';
        TesseractText symbol { iterator.GetUTF8Text(tesseract::RIL_SYMBOL) };
        if (!symbol.text)
            continue;
        const std::size_t begin = line.string.size();
        line.string += symbol.text;
        if (iterator.BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
            line.characterBoxes.push_back({ begin, line.string.size(), normalised(left, top, right, bottom) });
    } while (iterator.Next(tesseract::RIL_SYMBOL));
    return lines;
}

// What the engine recognises in its image or rectangle; boxes stay in the coordinates of the whole image.
std::vector<TextObservation> recognisedLines(tesseract::TessBaseAPI& engine, const NormalisedBoxes& normalised)
{
    if (engine.Recognize(nullptr) != 0)
        throw TextRecognitionError("Tesseract could not recognise the image.");
    std::unique_ptr<tesseract::ResultIterator> iterator(engine.GetIterator());
    if (!iterator)
        return {};
    return readLines(*iterator, normalised);
}

struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The text lines that layout analysis finds, in reading order, before anything is recognised.
std::vector<PixelBox> layoutLines(tesseract::TessBaseAPI& engine)
{
    std::vector<PixelBox> boxes;
    std::unique_ptr<tesseract::PageIterator> iterator(engine.AnalyseLayout());
    if (!iterator)
        return boxes;
    iterator->Begin();
    do {
        PixelBox box;
        if (iterator->BoundingBox(tesseract::RIL_TEXTLINE, &box.left, &box.top, &box.right, &box.bottom) && box.right > box.left && box.bottom > box.top)
            boxes.push_back(box);
    } while (iterator->Next(tesseract::RIL_TEXTLINE));
    return boxes;
}

}

TesseractTextRecognizer::TesseractTextRecognizer(std::optional<std::filesystem::path> tessdata)
    : m_tessdata(std::move(tessdata))
{
}

std::string TesseractTextRecognizer::tessdataLanguages(const std::vector<std::string>& recognitionLanguages)
{
    std::string joined;
    for (const auto& tag : recognitionLanguages) {
        const std::string_view language = std::string_view(tag).substr(0, tag.find('-'));
        auto name = std::find_if(tessdataNames.begin(), tessdataNames.end(), [&](const auto& entry) { return entry.first == language; });
        if (name == tessdataNames.end())
            throw TextRecognitionError("Tesseract has no language data for \"" + tag + "\".");
        if (!joined.empty())
            joined += '+';
        joined += name->second;
    }
    return joined;
}

void TesseractTextRecognizer::perform(const QImage& image, const TextRecognitionRequest& request, const Observer& observe) const
{
    auto engine = startedEngine(m_tessdata, request);
    // The engine takes 8-bit channels; our layout is premultiplied 32-bit.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB888);
    if (pixels.isNull())
        throw TextRecognitionError("The image could not be converted for Tesseract.");
    engine->SetImage(pixels.constBits(), pixels.width(), pixels.height(), 3, static_cast<int>(pixels.bytesPerLine()));
    engine->SetSourceResolution(screenPixelsPerInch);
    const NormalisedBoxes normalised(pixels.width(), pixels.height());
    if (request.recognitionLevel == TextRecognitionRequest::Level::accurate) {
        for (const auto& line : recognisedLines(*engine, normalised))
            if (!observe(line))
                return;
        return;
    }
    const auto boxes = layoutLines(*engine);
    engine->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    for (const auto& box : boxes) {
        engine->SetRectangle(box.left, box.top, box.right - box.left, box.bottom - box.top);
        for (const auto& line : recognisedLines(*engine, normalised))
            if (!observe(line))
                return;
    }
}

}
