#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"

#include <gtest/gtest.h>

namespace kestrovane {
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

}
}
