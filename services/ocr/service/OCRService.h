#pragma once

#include "services/ocr/contract/OCRImageRequest.h"
#include "services/ocr/contract/OCRTextRecognitionResponse.h"
#include "services/ocr/service/TextRecognizer.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane {

// The text-recognition service's exported object, one per connection. Both operations run
// synchronously and answer through their reply exactly once before they return: every failure becomes
// the failure response, never an exception across the connection. Its only state is constant.
class OCRService {
public:
    using Reply = std::function<void(const OCRTextRecognitionResponse&)>;

    explicit OCRService(std::shared_ptr<const TextRecognizer>);

    const std::vector<std::string>& preferredRecognitionLanguages() const { return m_preferredRecognitionLanguages; }

    // Whether the image holds text: a fast pass, stopping at the first line that holds any. The reply's
    // lines are always empty.
    void containsText(const OCRImageRequest&, const Reply&) const;
    // Every line with its box and one fragment per character, in the recognizer's order.
    void recognizeLines(const OCRImageRequest&, const Reply&) const;

    // The request's first image, as stored (no orientation applied), prepared for its maxDimension.
    // Throws OCRServiceError couldNotDecodeImage.
    static QImage image(const OCRImageRequest&);
    // The image with its longer side at most maxDimension (below 1 counts as 1), never enlarged; the
    // image itself when scaling fails.
    static QImage imagePreparedForRecognition(const QImage&, std::int64_t maxDimension);
    // One candidate per extended grapheme cluster of the line, boxed by the recognizer where it gave a
    // box of positive size, refined into fragments.
    static std::vector<OCRRecognizedFragmentPayload> recognizedFragments(const RecognizedText&);

    static TextRecognitionRequest containsTextRequest(std::vector<std::string> languages);
    static TextRecognitionRequest recognizeLinesRequest(std::vector<std::string> languages);

private:
    template<typename Work>
    void answer(const Reply&, Work) const;

    std::shared_ptr<const TextRecognizer> m_recognizer;
    const std::vector<std::string> m_preferredRecognitionLanguages;
};

}
