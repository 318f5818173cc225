#include "platform/image/UnorientedImageDecoder.h"
#include "services/ocr/contract/OCRServiceError.h"
#include "services/ocr/service/OCRService.h"
#include "services/ocr/service/TesseractTextRecognizer.h"
#include "services/ocr/service/tests/RenderedText.h"
#include "tests/support/PngSizeClaim.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <atomic>
#include <mutex>

namespace kestrovane::ocrServiceTests {

// Answers every pass with the observations it was given, or fails as an engine does, and keeps the
// requests it saw.
class ScriptedRecognizer final : public TextRecognizer {
public:
    explicit ScriptedRecognizer(std::vector<TextObservation> observations, std::optional<std::string> failure = {})
        : m_observations(std::move(observations))
        , m_failure(std::move(failure))
    {
    }

    void perform(const QImage& image, const TextRecognitionRequest& request, const Observer& observe) const override
    {
        {
            std::lock_guard guard(m_lock);
            m_requests.push_back(request);
            m_imageSizes.push_back(image.size());
            m_observed = 0;
        }
        if (m_failure)
            throw TextRecognitionError(*m_failure);
        for (const auto& observation : m_observations) {
            ++m_observed;
            if (!observe(observation))
                return;
        }
    }

    std::vector<TextRecognitionRequest> requests() const
    {
        std::lock_guard guard(m_lock);
        return m_requests;
    }
    // How many observations the last pass handed out before it was told to stop.
    std::size_t observed() const { return m_observed; }
    std::vector<QSize> imageSizes() const
    {
        std::lock_guard guard(m_lock);
        return m_imageSizes;
    }

private:
    std::vector<TextObservation> m_observations;
    std::optional<std::string> m_failure;
    mutable std::mutex m_lock;
    mutable std::vector<TextRecognitionRequest> m_requests;
    mutable std::vector<QSize> m_imageSizes;
    mutable std::atomic<std::size_t> m_observed = 0;
};

std::vector<std::uint8_t> encodedOfSize(QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return { bytes.begin(), bytes.end() };
}

std::vector<std::uint8_t> pngOfSize(QSize size)
{
    return encodedOfSize(size, "PNG");
}

TextObservation line(std::string text, std::vector<RecognizedText::CharacterBox> boxes = {})
{
    return { Rect { 0.1, 0.5, 0.4, 0.1 }, RecognizedText { std::move(text), std::move(boxes) } };
}

// Every call of the operation on the request, with the number of replies it gave before returning.
std::vector<OCRTextRecognitionResponse> replies(const OCRService& service, bool recognizeLines, const OCRImageRequest& request)
{
    std::vector<OCRTextRecognitionResponse> received;
    auto reply = [&](const OCRTextRecognitionResponse& response) { received.push_back(response); };
    if (recognizeLines)
        service.recognizeLines(request, reply);
    else
        service.containsText(request, reply);
    return received;
}

TEST(OCRServiceTests, TheLanguagesAndTheRequestOfEachOperationAreFixed)
{
    auto recognizer = std::make_shared<ScriptedRecognizer>(std::vector<TextObservation> {});
    const OCRService service(recognizer);
    EXPECT_EQ(service.preferredRecognitionLanguages(), (std::vector<std::string> { "ja-JP", "en-US" }));
    const OCRImageRequest request(pngOfSize({ 40, 20 }), 100);
    replies(service, false, request);
    replies(service, true, request);
    EXPECT_EQ(recognizer->requests(),
        (std::vector<TextRecognitionRequest> { { TextRecognitionRequest::Level::fast, false, true, { "ja-JP", "en-US" } },
            { TextRecognitionRequest::Level::accurate, true, true, { "ja-JP", "en-US" } } }));
    EXPECT_EQ(TesseractTextRecognizer::tessdataLanguages(service.preferredRecognitionLanguages()), "jpn+eng");
}

TEST(OCRServiceTests, TheDecisionAndTheLinesFollowTheObservations)
{
    const TextObservation noCandidate { Rect { 0, 0, 1, 1 }, std::nullopt };
    struct Case {
        const char* name;
        std::vector<TextObservation> observations;
        bool containsText;
        std::vector<std::string> lineTexts;
        // Observations read before the decision: it stops at the first that holds text.
        std::size_t observedForDecision;
    };
    const Case cases[] = {
        { "nothing found", {}, false, {}, 0 },
        { "spaces only are a line without text", { line("  \t ") }, false, { "  \t " }, 1 },
        { "an observation without a candidate gives no line", { noCandidate, line(" a\tb ") }, true, { " a\tb " }, 2 },
        { "one character is enough", { line(" "), line("x"), line("y") }, true, { " ", "x", "y" }, 2 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto recognizer = std::make_shared<ScriptedRecognizer>(entry.observations);
        const OCRService service(recognizer);
        const OCRImageRequest request(pngOfSize({ 40, 20 }), 100);
        const auto contains = replies(service, false, request);
        ASSERT_EQ(contains.size(), 1u);
        EXPECT_EQ(contains[0], OCRTextRecognitionResponse(true, entry.containsText, {}, std::nullopt));
        EXPECT_EQ(recognizer->observed(), entry.observedForDecision);
        const auto recognized = replies(service, true, request);
        ASSERT_EQ(recognized.size(), 1u);
        EXPECT_TRUE(recognized[0].succeeded());
        EXPECT_EQ(recognized[0].containsText(), entry.containsText);
        EXPECT_EQ(recognized[0].errorMessage(), std::nullopt);
        std::vector<std::string> texts;
        for (const auto& recognizedLine : recognized[0].lines())
            texts.push_back(recognizedLine.text());
        EXPECT_EQ(texts, entry.lineTexts);
    }
}

TEST(OCRServiceTests, FailuresAreAnsweredOnceAsTheFailureResponse)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> imageData;
        std::optional<std::string> engineFailure;
        std::string message;
    };
    const auto png = pngOfSize({ 40, 20 });
    const std::string claimed = test::pngClaimingSize(std::string(png.begin(), png.end()), 40000, 40000);
    const Case cases[] = {
        { "empty data", {}, {}, "couldNotDecodeImage" },
        { "bytes that are no image", { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e' }, {}, "couldNotDecodeImage" },
        { "a truncated PNG", { png.begin(), png.begin() + 40 }, {}, "couldNotDecodeImage" },
        { "a header claiming 1.6 billion pixels", { claimed.begin(), claimed.end() }, {}, "couldNotDecodeImage" },
        { "the engine fails", png, "Tesseract could not load the language data \"jpn+eng\".", "Tesseract could not load the language data \"jpn+eng\"." },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto recognizer = std::make_shared<ScriptedRecognizer>(std::vector<TextObservation> { line("found") }, entry.engineFailure);
        const OCRService service(recognizer);
        for (bool recognizeLines : { false, true }) {
            const auto received = replies(service, recognizeLines, OCRImageRequest(entry.imageData, 100));
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0], OCRTextRecognitionResponse::failure(entry.message));
        }
        // Undecodable data never reaches recognition.
        EXPECT_EQ(recognizer->requests().size(), entry.engineFailure ? 2u : 0u);
    }
}

TEST(OCRServiceTests, TheImageIsRecognisedAtItsPreparedSize)
{
    struct Case {
        const char* name;
        QSize stored;
        std::int64_t maxDimension;
        QSize recognised;
        const char* format = "PNG";
    };
    const Case cases[] = {
        { "never enlarged", { 300, 200 }, 300, { 300, 200 } },
        { "the longer side becomes the limit", { 301, 200 }, 300, { 300, 199 } },
        { "halves round away from zero", { 1000, 25 }, 100, { 100, 3 } },
        { "the shorter side at least 1", { 1000, 3 }, 100, { 100, 1 } },
        { "no limit acts as 1", { 30, 20 }, 0, { 1, 1 } },
        { "a negative limit acts as 1", { 20, 30 }, -5, { 1, 1 } },
        { "a JPEG reduced while it decodes", { 2000, 1000 }, 301, { 301, 151 }, "JPEG" },
        { "a JPEG reduced past its decoder's reach", { 2000, 1000 }, 10, { 10, 5 }, "JPEG" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto recognizer = std::make_shared<ScriptedRecognizer>(std::vector<TextObservation> {});
        const OCRService service(recognizer);
        replies(service, true, OCRImageRequest(encodedOfSize(entry.stored, entry.format), entry.maxDimension));
        EXPECT_EQ(recognizer->imageSizes(), std::vector<QSize> { entry.recognised });
    }
}

TEST(OCRServiceTests, DecodingRefusesImagesAboveTheBound)
{
    const auto png = pngOfSize({ 64, 32 });
    const std::uint64_t fullSize = 64 * 32 * 4;
    EXPECT_EQ(UnorientedImageDecoder::decode(png, {}, fullSize - 1), std::nullopt);
    const auto atTheBound = UnorientedImageDecoder::decode(png, {}, fullSize);
    ASSERT_TRUE(atTheBound);
    EXPECT_EQ(atTheBound->size(), QSize(64, 32));
    // PNG rows stream into the target: only the target counts, never the whole.
    auto toQuarterPixels = [](QSize) { return std::optional(QSize(32, 16)); };
    const auto streamed = UnorientedImageDecoder::decode(png, toQuarterPixels, 32 * 16 * 4);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->size(), QSize(32, 16));
    EXPECT_EQ(streamed->pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(UnorientedImageDecoder::decode(png, toQuarterPixels, 32 * 16 * 4 - 1), std::nullopt);
    // A JPEG is reduced while it decodes, by up to eight on each side: only that size counts.
    const auto jpeg = encodedOfSize({ 64, 32 }, "JPEG");
    auto toQuarter = [](QSize) { return std::optional(QSize(16, 8)); };
    const auto reduced = UnorientedImageDecoder::decode(jpeg, toQuarter, 16 * 8 * 4);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->size(), QSize(16, 8));
    auto toOne = [](QSize) { return std::optional(QSize(1, 1)); };
    EXPECT_EQ(UnorientedImageDecoder::decode(jpeg, toOne, 8 * 4 * 4 - 1), std::nullopt);
    EXPECT_TRUE(UnorientedImageDecoder::decode(jpeg, toOne, 8 * 4 * 4));
    // A header that claims more than the default bound is refused before anything is allocated.
    const std::string claimed = test::pngClaimingSize(std::string(png.begin(), png.end()), 16384, 16385);
    EXPECT_EQ(UnorientedImageDecoder::decode(std::span(reinterpret_cast<const std::uint8_t*>(claimed.data()), claimed.size())), std::nullopt);
}

TEST(OCRServiceTests, FragmentsFollowTheGraphemesOfTheLineAndTheirBoxes)
{
    // "ab cd" with the letters boxed apart, an accented e of two scalars, and a character without a box.
    const RecognizedText text { "ab cd e\xcc\x81?",
        { { 0, 1, Rect { 0.10, 0.5, 0.05, 0.1 } }, { 1, 2, Rect { 0.15, 0.5, 0.05, 0.1 } }, { 3, 4, Rect { 0.25, 0.5, 0.05, 0.1 } },
            { 4, 5, Rect { 0.30, 0.5, 0.05, 0.1 } }, { 6, 7, Rect { 0.40, 0.5, 0.02, 0.1 } }, { 7, 9, Rect { 0.40, 0.55, 0.05, 0.05 } },
            { 9, 10, Rect { 0.5, 0.5, 0, 0.1 } } } };
    const auto fragments = OCRService::recognizedFragments(text);
    std::vector<std::string> texts;
    for (const auto& fragment : fragments)
        texts.push_back(fragment.text());
    EXPECT_EQ(texts, (std::vector<std::string> { "a", "b", " ", "c", "d", " ", "e\xcc\x81" }));
    ASSERT_EQ(fragments.size(), 7u);
    const Rect space = fragments[2].boundingBox();
    EXPECT_DOUBLE_EQ(space.x, 0.20);
    EXPECT_DOUBLE_EQ(space.width, 0.05);
    // The cluster's box is the union of its scalars' boxes.
    const Rect cluster = fragments[6].boundingBox();
    const double expected[] = { 0.40, 0.5, 0.05, 0.1 };
    const double measured[] = { cluster.x, cluster.y, cluster.width, cluster.height };
    for (int index = 0; index < 4; ++index)
        EXPECT_NEAR(measured[index], expected[index], 1e-12) << index;
}

TEST(OCRServiceTests, MissingLanguageDataIsTheEnginesFailure)
{
    test::TemporaryDirectory empty;
    const TesseractTextRecognizer recognizer(empty.path());
    const QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    try {
        recognizer.perform(image, OCRService::recognizeLinesRequest({ "ja-JP", "en-US" }), [](const TextObservation&) { return true; });
        FAIL() << "recognition ran without language data";
    } catch (const TextRecognitionError& error) {
        EXPECT_EQ(error.message(), "Tesseract could not load the language data \"jpn+eng\".");
    }
    try {
        TesseractTextRecognizer::tessdataLanguages({ "fr-FR" });
        FAIL() << "a language without data was accepted";
    } catch (const TextRecognitionError& error) {
        EXPECT_EQ(error.message(), "Tesseract has no language data for \"fr-FR\".");
    }
}

}
