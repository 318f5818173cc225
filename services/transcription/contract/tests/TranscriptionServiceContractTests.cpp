#include "services/transcription/contract/TranscriptionServiceContract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace transcriptionServiceContractTests {

using namespace kestrovane;

TEST(TranscriptionServiceContractTests, NamesTheServiceItsOperationsAndLanguages)
{
    EXPECT_EQ(TranscriptionServiceContract::serviceName, "com.velunor.Kestrovane.TranscriptionService");
    auto interface = TranscriptionServiceContract::makeInterface();
    EXPECT_EQ(interface.protocolName(), "KestrovaneTranscriptionServiceProtocol");
    EXPECT_EQ(interface.selectors(),
        (std::vector<std::string> { "pingWithReply:", "validateModelAtPath:jobID:withReply:", "startJob:progress:withReply:", "cancelJob:" }));
    EXPECT_EQ(TranscriptionServiceContract::supportedLanguages(), (TranscriptionServiceContract::LanguageSet { "auto", "en", "ja" }));
    EXPECT_EQ(TranscriptionServiceContract::fallbackLanguages(), (TranscriptionServiceContract::LanguageSet { "en", "ja" }));
}

TEST(TranscriptionServiceContractTests, EachPositionAdmitsExactlyItsClasses)
{
    using ClassSet = RemoteInterface::ClassSet;
    auto interface = TranscriptionServiceContract::makeInterface();
    struct Case {
        const char* name;
        RemoteInterface::Position position;
        ClassSet classes;
    };
    const Case cases[] = {
        { "job request", { "startJob:progress:withReply:", 0, false }, { "KestrovaneTranscriptionJobRequest", "array", "string", "number" } },
        { "job reply", { "startJob:progress:withReply:", 0, true },
            { "KestrovaneTranscriptionJobReply", "KestrovaneRecognizedPhrasePayload", "KestrovaneRecognizedPiecePayload", "array", "string",
                "number" } },
        { "validation reply", { "validateModelAtPath:jobID:withReply:", 0, true },
            { "KestrovaneTranscriptionModelValidationReply", "string", "number" } },
        { "model path", { "validateModelAtPath:jobID:withReply:", 0, false }, { "string" } },
        { "job to cancel", { "cancelJob:", 0, false }, { "string" } },
        { "runtime identifier", { "pingWithReply:", 0, true }, { "string" } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(interface.classes(entry.position), entry.classes);
        EXPECT_EQ(interface.interface(entry.position), nullptr);
    }
    const auto* receiver = interface.interface({ "startJob:progress:withReply:", 1, false });
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->protocolName(), "KestrovaneTranscriptionProgressReceiving");
    EXPECT_EQ(receiver->selectors(), std::vector<std::string> { "job:didReachFraction:" });
    EXPECT_EQ(receiver->classes({ "job:didReachFraction:", 0, false }), ClassSet { "string" });
    EXPECT_EQ(receiver->classes({ "job:didReachFraction:", 1, false }), ClassSet { "number" });
    EXPECT_EQ(interface.interface({ "startJob:progress:withReply:", 1, true }), nullptr);
}

}
