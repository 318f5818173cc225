#include "services/ocr/service/OCRService.h"

#include "platform/image/UnorientedImageDecoder.h"
#include "platform/text/TextBreaks.h"
#include "services/ocr/contract/OCRServiceError.h"
#include "services/ocr/service/OCRFragments.h"
#include "services/ocr/service/OCRImageScaling.h"

#include <exception>

namespace kestrovane {

namespace {

std::optional<QSize> preparedSize(QSize stored, std::int64_t maxDimension)
{
    const auto scaled = OCRImageScaling::scaledSize({ stored.width(), stored.height() }, maxDimension);
    if (!scaled)
        return std::nullopt;
    return QSize(static_cast<int>(scaled->width), static_cast<int>(scaled->height));
}

bool holdsText(const std::optional<RecognizedText>& candidate)
{
    return candidate && !OCRFragments::normalizedLine(candidate->string).empty();
}

}

OCRService::OCRService(std::shared_ptr<const TextRecognizer> recognizer)
    : m_recognizer(std::move(recognizer))
    , m_preferredRecognitionLanguages { "ja-JP", "en-US" }
{
}

template<typename Work>
void OCRService::answer(const Reply& reply, Work work) const
{
    // The reply is sent outside the try, so that a reply that throws is never answered twice.
    std::optional<OCRTextRecognitionResponse> response;
    try {
        response = work();
    } catch (const Error& error) {
        response = OCRTextRecognitionResponse::failure(error.message());
    } catch (const std::exception& error) {
        response = OCRTextRecognitionResponse::failure(error.what());
    }
    reply(*response);
}

void OCRService::containsText(const OCRImageRequest& request, const Reply& reply) const
{
    answer(reply, [&] {
        bool found = false;
        m_recognizer->perform(image(request), containsTextRequest(m_preferredRecognitionLanguages), [&](const TextObservation& observation) {
            found = holdsText(observation.topCandidate);
            return !found;
        });
        return OCRTextRecognitionResponse(true, found, {}, std::nullopt);
    });
}

void OCRService::recognizeLines(const OCRImageRequest& request, const Reply& reply) const
{
    answer(reply, [&] {
        std::vector<OCRRecognizedLinePayload> lines;
        bool found = false;
        m_recognizer->perform(image(request), recognizeLinesRequest(m_preferredRecognitionLanguages), [&](const TextObservation& observation) {
            if (observation.topCandidate) {
                found = found || holdsText(observation.topCandidate);
                lines.emplace_back(observation.topCandidate->string, observation.boundingBox, recognizedFragments(*observation.topCandidate));
            }
            return true;
        });
        return OCRTextRecognitionResponse(true, found, std::move(lines), std::nullopt);
    });
}

QImage OCRService::image(const OCRImageRequest& request)
{
    const std::int64_t maxDimension = request.maxDimension();
    auto decoded = UnorientedImageDecoder::decode(request.imageData(), [maxDimension](QSize stored) { return preparedSize(stored, maxDimension); });
    if (!decoded)
        throw OCRServiceError(OCRServiceError::Kind::couldNotDecodeImage);
    return imagePreparedForRecognition(*decoded, maxDimension);
}

QImage OCRService::imagePreparedForRecognition(const QImage& image, std::int64_t maxDimension)
{
    const auto size = preparedSize(image.size(), maxDimension);
    if (!size)
        return image;
    QImage scaled = image.scaled(*size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.isNull() ? image : scaled;
}

std::vector<OCRRecognizedFragmentPayload> OCRService::recognizedFragments(const RecognizedText& text)
{
    const auto boundaries = graphemeBoundaries(text.string);
    std::vector<CandidateFragment> candidates;
    candidates.reserve(boundaries.empty() ? 0 : boundaries.size() - 1);
    for (std::size_t index = 1; index < boundaries.size(); ++index) {
        const std::size_t begin = boundaries[index - 1];
        const std::size_t end = boundaries[index];
        auto box = text.boundingBox(begin, end);
        if (box && (box->width <= 0 || box->height <= 0))
            box.reset();
        candidates.push_back({ text.string.substr(begin, end - begin), box });
    }
    return OCRFragments::refinedRecognizedFragments(candidates);
}

TextRecognitionRequest OCRService::containsTextRequest(std::vector<std::string> languages)
{
    return { TextRecognitionRequest::Level::fast, false, true, std::move(languages) };
}

TextRecognitionRequest OCRService::recognizeLinesRequest(std::vector<std::string> languages)
{
    return { TextRecognitionRequest::Level::accurate, true, true, std::move(languages) };
}

}
