#include "services/transcription/contract/RecognizedPhrasePayload.h"
#include "services/transcription/contract/RecognizedWordPayload.h"
#include "services/transcription/contract/TranscriptionJobReply.h"
#include "services/transcription/contract/TranscriptionJobRequest.h"
#include "services/transcription/contract/TranscriptionModelValidationReply.h"
#include "services/transcription/contract/TranscriptionServiceContract.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace transcriptionPayloadCodingTests {

using namespace kestrovane;
using nlohmann::json;

namespace {

const RemoteInterface& interface()
{
    static const RemoteInterface made = TranscriptionServiceContract::makeInterface();
    return made;
}

const RemoteInterface::ClassSet& requestClasses()
{
    return interface().classes({ "startJob:progress:withReply:", 0, false });
}

const RemoteInterface::ClassSet& replyClasses()
{
    return interface().classes({ "startJob:progress:withReply:", 0, true });
}

const RemoteInterface::ClassSet& validationClasses()
{
    return interface().classes({ "validateModelAtPath:jobID:withReply:", 0, true });
}

// What the other side reads: the encoded object as text, parsed again.
json overTheWire(const nlohmann::ordered_json& encoded)
{
    return json::parse(encoded.dump());
}

TranscriptionJobRequest request()
{
    return { "6F1D", "/models/base.en.bin", "/tmp/work/audio.wav", 32000, "auto", "en", { "Kestrovane", "日本語" } };
}

TranscriptionJobReply reply(std::vector<RecognizedPhrasePayload> phrases)
{
    return { "6F1D", std::nullopt, "en", std::move(phrases) };
}

json encodedRequestWith(const std::function<void(json&)>& change)
{
    auto encoded = overTheWire(request().encode());
    change(encoded);
    return encoded;
}

}

TEST(TranscriptionPayloadCodingTests, PayloadsRoundTripUnderTheirClassWithKeysInOrder)
{
    auto encodedRequest = request().encode();
    EXPECT_EQ(encodedRequest.dump(),
        R"({"$class":"KestrovaneTranscriptionJobRequest","jobID":"6F1D","modelPath":"/models/base.en.bin","audioPath":"/tmp/work/audio.wav",)"
        R"("frameCount":32000,"language":"auto","fallbackLanguage":"en","vocabulary":["Kestrovane","日本語"]})");
    EXPECT_EQ(TranscriptionJobRequest::decode(overTheWire(encodedRequest), requestClasses()), request());

    RecognizedPhrasePayload withPieces(0.5, 1.25, "Hello there", std::vector<RecognizedWordPayload> { { "Hello", 0.5, 0.9 }, { "there", 0.9, 1.25 } });
    RecognizedPhrasePayload withEmptyPieces(1.5, 2, "again", std::vector<RecognizedWordPayload> {});
    RecognizedPhrasePayload withoutPieces(2, 3, "done", std::nullopt);
    TranscriptionJobReply success = reply({ withPieces, withEmptyPieces, withoutPieces });
    auto encodedReply = success.encode();
    EXPECT_EQ(encodedReply["phrases"][0].dump(),
        R"({"$class":"KestrovaneRecognizedPhrasePayload","start":0.5,"end":1.25,"text":"Hello there","pieces":[)"
        R"({"$class":"KestrovaneRecognizedPiecePayload","text":"Hello","start":0.5,"end":0.9},)"
        R"({"$class":"KestrovaneRecognizedPiecePayload","text":"there","start":0.9,"end":1.25}]})");
    EXPECT_FALSE(encodedReply["phrases"][2].contains("pieces"));
    auto decodedReply = TranscriptionJobReply::decode(overTheWire(encodedReply), replyClasses());
    EXPECT_EQ(decodedReply, success);
    ASSERT_TRUE(decodedReply.phrases()[1].pieces().has_value());
    EXPECT_TRUE(decodedReply.phrases()[1].pieces()->empty());
    EXPECT_FALSE(decodedReply.phrases()[2].pieces().has_value());

    TranscriptionJobReply failure("6F1D", "engine.noSpeech", std::nullopt, {});
    EXPECT_EQ(failure.encode().dump(), R"({"$class":"KestrovaneTranscriptionJobReply","jobID":"6F1D","failureCode":"engine.noSpeech","phrases":[]})");
    EXPECT_EQ(TranscriptionJobReply::decode(overTheWire(failure.encode()), replyClasses()), failure);

    TranscriptionModelValidationReply valid(std::nullopt, "whisper.cpp", "base.en", "q5_1", true);
    EXPECT_EQ(valid.encode().dump(),
        R"({"$class":"KestrovaneTranscriptionModelValidationReply","engineIdentifier":"whisper.cpp","architecture":"base.en",)"
        R"("quantization":"q5_1","supportsVocabulary":true})");
    EXPECT_EQ(TranscriptionModelValidationReply::decode(overTheWire(valid.encode()), validationClasses()), valid);
}

TEST(TranscriptionPayloadCodingTests, NonFiniteTimesTravelAsNamesAndComeBack)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    RecognizedPhrasePayload phrase(nan, infinity, "odd", std::vector<RecognizedWordPayload> { { "odd", -infinity, nan } });
    auto encoded = reply({ phrase }).encode();
    EXPECT_EQ(encoded["phrases"][0]["start"], "nan");
    EXPECT_EQ(encoded["phrases"][0]["end"], "inf");
    EXPECT_EQ(encoded["phrases"][0]["pieces"][0]["start"], "-inf");

    auto decoded = TranscriptionJobReply::decode(overTheWire(encoded), replyClasses()).phrases().at(0);
    EXPECT_TRUE(std::isnan(decoded.start()));
    EXPECT_EQ(decoded.end(), infinity);
    EXPECT_EQ(decoded.pieces()->at(0).start(), -infinity);
    EXPECT_TRUE(std::isnan(decoded.pieces()->at(0).end()));
    // A NaN time is never equal, not even to itself.
    EXPECT_FALSE(decoded == decoded);
}

TEST(TranscriptionPayloadCodingTests, RequestDecodingChecksEachFieldInOrder)
{
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        // The member the failure is in; none when the request decodes.
        std::optional<std::string> failingKey;
    };
    const Case cases[] = {
        { "no frameCount", [](json& value) { value.erase("frameCount"); }, "frameCount" },
        { "frameCount of 1.5", [](json& value) { value["frameCount"] = 1.5; }, "frameCount" },
        { "frameCount as text", [](json& value) { value["frameCount"] = "1"; }, "frameCount" },
        { "frameCount 0 is the service's to refuse", [](json& value) { value["frameCount"] = 0; }, std::nullopt },
        { "vocabulary holding a number", [](json& value) { value["vocabulary"] = json::array({ "Kestrovane", 7 }); }, "vocabulary" },
        { "vocabulary that is a string", [](json& value) { value["vocabulary"] = "Kestrovane"; }, "vocabulary" },
        { "no vocabulary", [](json& value) { value.erase("vocabulary"); }, "vocabulary" },
        { "jobID as a number", [](json& value) { value["jobID"] = 7; }, "jobID" },
        { "null modelPath", [](json& value) { value["modelPath"] = nullptr; }, "modelPath" },
        // The strings are read before the vocabulary, and the vocabulary before the frame count.
        { "strings first", [](json& value) { value.erase("frameCount"); value.erase("vocabulary"); value.erase("fallbackLanguage"); },
            "fallbackLanguage" },
        { "vocabulary before frameCount", [](json& value) { value.erase("frameCount"); value["vocabulary"] = 1; }, "vocabulary" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto encoded = encodedRequestWith(entry.change);
        if (!entry.failingKey) {
            EXPECT_EQ(TranscriptionJobRequest::decode(encoded, requestClasses()).frameCount(), 0);
            continue;
        }
        try {
            TranscriptionJobRequest::decode(encoded, requestClasses());
            ADD_FAILURE() << "decoded";
        } catch (const CodingError& error) {
            ASSERT_FALSE(error.codingPath().empty());
            EXPECT_EQ(error.codingPath().front(), *entry.failingKey);
        }
    }
}

TEST(TranscriptionPayloadCodingTests, ClassesOutsideThePositionOrTheFieldFail)
{
    RecognizedWordPayload piece("Hello", 0, 1);
    RecognizedPhrasePayload phrase(0, 1, "Hello", std::nullopt);
    struct Case {
        const char* name;
        std::function<void()> decode;
    };
    const Case cases[] = {
        { "a request where a reply belongs", [] { TranscriptionJobReply::decode(overTheWire(request().encode()), replyClasses()); } },
        { "a reply at the request position", [&] { TranscriptionJobReply::decode(overTheWire(reply({}).encode()), requestClasses()); } },
        { "a validation reply at the job reply position",
            [] { TranscriptionModelValidationReply::decode(overTheWire(TranscriptionModelValidationReply({}, {}, {}, {}, false).encode()),
                     replyClasses()); } },
        { "a piece where a phrase belongs",
            [&] {
                auto encoded = overTheWire(reply({ phrase }).encode());
                encoded["phrases"][0] = overTheWire(piece.encode());
                TranscriptionJobReply::decode(encoded, replyClasses());
            } },
        { "a phrase where a piece belongs",
            [&] {
                auto encoded = overTheWire(reply({ RecognizedPhrasePayload(0, 1, "Hello", std::vector { piece }) }).encode());
                encoded["phrases"][0]["pieces"][0] = overTheWire(phrase.encode());
                TranscriptionJobReply::decode(encoded, replyClasses());
            } },
        { "a string among the phrases",
            [&] {
                auto encoded = overTheWire(reply({ phrase }).encode());
                encoded["phrases"].push_back("Hello");
                TranscriptionJobReply::decode(encoded, replyClasses());
            } },
        { "pieces holding a string",
            [&] {
                auto encoded = overTheWire(reply({ phrase }).encode());
                encoded["phrases"][0]["pieces"] = "Hello";
                TranscriptionJobReply::decode(encoded, replyClasses());
            } },
        { "an unknown class", [] { TranscriptionJobRequest::decode(json { { "$class", "NSDictionary" } }, requestClasses()); } },
        { "no class at all",
            [] {
                auto encoded = overTheWire(request().encode());
                encoded.erase("$class");
                TranscriptionJobRequest::decode(encoded, requestClasses());
            } },
        { "not an object", [] { TranscriptionJobRequest::decode(json::array(), requestClasses()); } },
        { "no phrases", [&] {
             auto encoded = overTheWire(reply({}).encode());
             encoded.erase("phrases");
             TranscriptionJobReply::decode(encoded, replyClasses());
         } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_THROW(entry.decode(), CodingError);
    }
}

TEST(TranscriptionPayloadCodingTests, PhraseAndPieceTimesMustBeNumbersOrNonFiniteNames)
{
    const std::pair<const char*, json> cases[] = {
        { "missing", json() },
        { "other text", "1.5" },
        { "a Boolean", true },
        { "upper-case name", "NaN" },
    };
    for (const auto& [name, start] : cases) {
        SCOPED_TRACE(name);
        auto encoded = overTheWire(RecognizedPhrasePayload(0, 1, "Hello", std::nullopt).encode());
        if (start.is_null())
            encoded.erase("start");
        else
            encoded["start"] = start;
        EXPECT_THROW(RecognizedPhrasePayload::decode(encoded, replyClasses()), CodingError);
        auto piece = overTheWire(RecognizedWordPayload("Hello", 0, 1).encode());
        if (start.is_null())
            piece.erase("end");
        else
            piece["end"] = start;
        EXPECT_THROW(RecognizedWordPayload::decode(piece, replyClasses()), CodingError);
    }
}

TEST(TranscriptionPayloadCodingTests, ValidationReplyReadsMissingFieldsAsAbsent)
{
    auto empty = TranscriptionModelValidationReply::decode(json { { "$class", "KestrovaneTranscriptionModelValidationReply" } }, validationClasses());
    EXPECT_EQ(empty, TranscriptionModelValidationReply(std::nullopt, std::nullopt, std::nullopt, std::nullopt, false));

    TranscriptionModelValidationReply failed("model.unsupportedFormat", std::nullopt, std::nullopt, std::nullopt, false);
    EXPECT_EQ(failed.encode().dump(),
        R"({"$class":"KestrovaneTranscriptionModelValidationReply","failureCode":"model.unsupportedFormat","supportsVocabulary":false})");
    EXPECT_EQ(TranscriptionModelValidationReply::decode(overTheWire(failed.encode()), validationClasses()), failed);

    // A present value of the wrong kind is no missing value: a failure code must never read as none.
    auto wrongKind = overTheWire(failed.encode());
    wrongKind["failureCode"] = 3;
    EXPECT_THROW(TranscriptionModelValidationReply::decode(wrongKind, validationClasses()), CodingError);
}

}
