#include "app/model/tests/TranscriptTestSupport.h"

#include "app/model/captions/LocalTranscriptionRequest.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"

namespace kestrovane::localTranscriptionRequestTests {
namespace {

using EngineKind = TranscriptionEngineFailure::Kind;

LocalTranscriptionRequest request(TranscriptAudioMap map = straightAudioMap(10))
{
    return { testSource(), Url::fileUrl("/tmp/prepared.pcm"), std::move(map), "en", {} };
}

TranscriptAudioMap mapOf(std::vector<std::pair<double, double>> audioRanges)
{
    std::vector<TranscriptAudioMap::Span> spans;
    for (auto [start, end] : audioRanges)
        spans.push_back({ timeRange(start, end), timeRange(start, end) });
    return TranscriptAudioMap(spans);
}

TEST(LocalTranscriptionRequestTest, LanguageAndVocabulary)
{
    for (const char* language : { "auto", "ja", "en" }) {
        auto valid = request();
        valid.language = language;
        EXPECT_NO_THROW(valid.validate());
    }
    for (const char* language : { "EN", "de", "" }) {
        SCOPED_TRACE(language);
        auto invalid = request();
        invalid.language = language;
        EXPECT_EQ(engineFailure([&] { invalid.validate(); }), EngineKind::invalidLanguage);
    }
    auto tooMany = request();
    tooMany.vocabulary = std::vector<std::string>(257, "a");
    EXPECT_EQ(engineFailure([&] { tooMany.validate(); }), EngineKind::invalidVocabulary);
    auto emptyTerm = request();
    emptyTerm.vocabulary = { "Kestrovane", "" };
    EXPECT_EQ(engineFailure([&] { emptyTerm.validate(); }), EngineKind::invalidVocabulary);
}

TEST(LocalTranscriptionRequestTest, ThePreparedAudioStartsAtZeroWithoutHolesWithinAnHour)
{
    struct Case {
        const char* name;
        TranscriptAudioMap map;
        bool valid;
    };
    std::vector<Case> cases = {
        { "late start", mapOf({ { 0.5, 10 } }), false },
        { "too long", mapOf({ { 0, 3600.5 } }), false },
        { "exactly an hour", mapOf({ { 0, 3600 } }), true },
        { "a hole from 5 to 6", mapOf({ { 0, 5 }, { 6, 9 } }), false },
        { "touching spans", mapOf({ { 0, 5 }, { 5, 9 } }), true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto checked = request(testCase.map);
        if (testCase.valid)
            EXPECT_NO_THROW(checked.validate());
        else
            EXPECT_EQ(engineFailure([&] { checked.validate(); }), EngineKind::invalidAudio);
    }
    // Only a file on this machine named by an absolute path can be read: a rootless file URL would be
    // opened against whatever folder the service runs in.
    for (const char* url : { "https://example.com/prepared.pcm", "file:prepared.pcm", "file://server/prepared.pcm" }) {
        SCOPED_TRACE(url);
        auto elsewhere = request();
        elsewhere.audioURL = *Url::fromString(url);
        EXPECT_EQ(engineFailure([&] { elsewhere.validate(); }), EngineKind::invalidAudio);
    }
}

TEST(LocalTranscriptionRequestTest, TheFrameCountMatchesTheMapWithinHalfAFrame)
{
    auto tenSeconds = request(mapOf({ { 0, 10 } }));
    EXPECT_NO_THROW(tenSeconds.validateAudioLength(160000));
    EXPECT_EQ(engineFailure([&] { tenSeconds.validateAudioLength(160001); }), EngineKind::invalidAudio);
    EXPECT_EQ(engineFailure([&] { tenSeconds.validateAudioLength(159999); }), EngineKind::invalidAudio);
    EXPECT_NO_THROW(request(mapOf({ { 0, 10.00003 } })).validateAudioLength(160000));
}

}
}
