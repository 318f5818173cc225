#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"
#include "services/transcription/contract/TranscriptionServiceFailure.h"

#include "platform/error/CancellationError.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <iterator>
#include <utility>

namespace kestrovane::transcriptionFailureTests {
namespace {

TEST(TranscriptionFailureTest, CodesNameTheFamilyAndTheCase)
{
    EXPECT_EQ(TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::invalidAudio).code(), "engine.invalidAudio");
    EXPECT_EQ(TranscriptionModelFailure(TranscriptionModelFailure::Kind::busy).code(), "model.busy");
}

TEST(TranscriptionFailureTest, CasesKeepTheirDeclarationOrder)
{
    auto engine = allCases<TranscriptionEngineFailure::Kind>();
    ASSERT_EQ(engine.size(), 16u);
    EXPECT_EQ(rawValue(engine.front()), "invalidMedia");
    EXPECT_EQ(rawValue(engine.back()), "recognitionServiceInterrupted");
    auto model = allCases<TranscriptionModelFailure::Kind>();
    ASSERT_EQ(model.size(), 16u);
    EXPECT_EQ(rawValue(model[1]), "registryCorrupt");
    EXPECT_EQ(rawValue(model[12]), "modelLimitReached");
    EXPECT_EQ(rawValue(model.back()), "downloadFailed");
    for (std::size_t index = 0; index < model.size(); ++index)
        EXPECT_EQ(static_cast<std::size_t>(model[index]), index);
}

TEST(TranscriptionFailureTest, ModelFailuresReadAsTheirUserTexts)
{
    using Kind = TranscriptionModelFailure::Kind;
    const std::pair<Kind, const char*> cases[] = {
        { Kind::storageUnavailable, "Can't access model storage." },
        { Kind::registryCorrupt, "Couldn't read the model list; files are unchanged." },
        { Kind::unsupportedFormat, "Choose a whisper.cpp model (.bin)." },
        { Kind::missingFile, "Model file not found." },
        { Kind::needsReselection, "Model file not found." },
        { Kind::runtimeUnavailable, "Speech engine unavailable. Reinstall Kestrovane." },
        { Kind::invalidResponse, "Download failed. Check your connection." },
        { Kind::insufficientSpace, "Not enough free space for this model." },
        { Kind::sizeMismatch, "Download couldn't be verified. Try again." },
        { Kind::hashMismatch, "Download couldn't be verified. Try again." },
        { Kind::modelInUse, "Model in use. Try again after captions finish." },
        { Kind::modelAlreadyManaged, "This model is already added." },
        { Kind::modelLimitReached, "Model list is full. Remove one first." },
        { Kind::busy, "Another model task is running." },
        { Kind::verificationFailed, "This model couldn't be loaded." },
        { Kind::downloadFailed, "Download failed. Check your connection." },
    };
    ASSERT_EQ(std::size(cases), allCases<Kind>().size());
    for (const auto& [kind, text] : cases) {
        SCOPED_TRACE(rawValue(kind));
        EXPECT_EQ(TranscriptionModelFailure(kind).displayMessage(), text);
    }
}


TEST(TranscriptionFailureTest, ErrorsBecomeCodesFirstMatchFirst)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* code;
    };
    const Case cases[] = {
        { "cancellation", std::make_exception_ptr(CancellationError()), "cancelled" },
        { "engine failure", std::make_exception_ptr(TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::noSpeech)), "engine.noSpeech" },
        { "model failure", std::make_exception_ptr(TranscriptionModelFailure(TranscriptionModelFailure::Kind::busy)), "model.busy" },
        { "unrelated error", std::make_exception_ptr(std::runtime_error("disk on fire")), "engine.recognitionFailed" },
        { "no error", nullptr, "engine.recognitionFailed" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(TranscriptionServiceFailure::code(entry.error), entry.code);
    }
}

TEST(TranscriptionFailureTest, CodesBecomeErrorsOnlyByExactMatch)
{
    const std::pair<const char*, const char*> cases[] = {
        { "cancelled", "cancelled" },
        { "engine.noSpeech", "engine.noSpeech" },
        { "model.hashMismatch", "model.hashMismatch" },
        { "engine.recognitionServiceInterrupted", "engine.recognitionServiceInterrupted" },
        { "Cancelled", "engine.recognitionFailed" },
        { "CANCELLED", "engine.recognitionFailed" },
        { "engine.NoSpeech", "engine.recognitionFailed" },
        { "engine.", "engine.recognitionFailed" },
        { "model.", "engine.recognitionFailed" },
        { "engine.busy", "engine.recognitionFailed" },
        { "model.invalidAudio", "engine.recognitionFailed" },
        { "engine.noSpeech ", "engine.recognitionFailed" },
        { "noSpeech", "engine.recognitionFailed" },
        { "", "engine.recognitionFailed" },
    };
    for (const auto& [code, roundTrip] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(TranscriptionServiceFailure::code(TranscriptionServiceFailure::error(code)), roundTrip);
    }
    EXPECT_TRUE(CancellationError::isCancellation(TranscriptionServiceFailure::error("cancelled")));
    // Every code that an error gives turns back into an equal error.
    for (auto kind : allCases<TranscriptionEngineFailure::Kind>()) {
        auto code = TranscriptionServiceFailure::code(std::make_exception_ptr(TranscriptionEngineFailure(kind)));
        EXPECT_EQ(TranscriptionServiceFailure::code(TranscriptionServiceFailure::error(code)), code);
    }
    for (auto kind : allCases<TranscriptionModelFailure::Kind>()) {
        auto code = TranscriptionServiceFailure::code(std::make_exception_ptr(TranscriptionModelFailure(kind)));
        EXPECT_EQ(TranscriptionServiceFailure::code(TranscriptionServiceFailure::error(code)), code);
    }
}

}
}
