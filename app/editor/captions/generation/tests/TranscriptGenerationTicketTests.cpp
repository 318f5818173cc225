#include "app/editor/captions/generation/TranscriptGenerationTicket.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace transcriptGenerationTicketTests {

using namespace kestrovane;
using Role = TranscriptSource::Role;

namespace {

const std::string digestA(64, 'a');
const std::string digestB(64, 'b');

TranscriptSource microphoneTrack(const std::string& digest = digestA)
{
    return testSource({ 1 }, Role::microphone, digest);
}

TranscriptDocument documentFrom(const TranscriptSource& source)
{
    return TranscriptDocument(TranscriptRecognitionCandidate(
        testRecognition({ testSegment("Hello", 0, 1), testSegment("world", 1, 2) }, source)));
}

TranscriptDocument edited(TranscriptDocument document)
{
    document.replaceCaption(document.captions()[0].replacingText("Howdy"));
    return document;
}

TranscriptDocument withPendingRecognition(TranscriptDocument document)
{
    document.stageReplacementRecognition(TranscriptRecognitionCandidate(testRecognition({}, document.recognition().source())));
    return document;
}

TranscriptGenerationTicket ticket(TranscriptSource source, std::optional<TranscriptDocument> baseline, bool allowsAudioTrackReplacement)
{
    return { Uuid::random(), std::move(source), Url::fileUrl("/home/user/Videos/demo.mp4"), { timeRange(0, 2) }, std::move(baseline),
        allowsAudioTrackReplacement };
}

}

TEST(TranscriptGenerationTicket, CanStageOntoTheBaselineOrAnAllowedReplacement)
{
    const auto baseline = documentFrom(microphoneTrack());
    struct Case {
        const char* name;
        TranscriptGenerationTicket ticket;
        std::optional<TranscriptDocument> onto;
        bool canStage;
    };
    const Case cases[] = {
        { "the baseline unchanged", ticket(microphoneTrack(), baseline, false), baseline, true },
        { "still no transcript", ticket(microphoneTrack(), std::nullopt, false), std::nullopt, true },
        { "an equal copy of the baseline", ticket(microphoneTrack(), baseline, false), TranscriptDocument(baseline), true },
        { "edited captions without replacement", ticket(microphoneTrack(), baseline, false), edited(baseline), false },
        { "edited captions, same source", ticket(microphoneTrack(), baseline, true), edited(baseline), true },
        { "edited captions, other tracks of the same media", ticket(testSource({ 1, 2 }, Role::mixed, digestA), baseline, true),
            edited(baseline), true },
        { "edited captions, the same track in another role", ticket(testSource({ 1 }, Role::systemAudio, digestA), baseline, true),
            edited(baseline), false },
        { "a transcript of other media", ticket(microphoneTrack(), baseline, true), documentFrom(microphoneTrack(digestB)),
            false },
        { "a transcript appeared", ticket(microphoneTrack(), std::nullopt, true), baseline, false },
        { "the transcript was removed", ticket(microphoneTrack(), baseline, true), std::nullopt, false },
        { "a replacement already waiting", ticket(microphoneTrack(), baseline, true), withPendingRecognition(baseline), false },
        { "a waiting replacement that is the baseline", ticket(microphoneTrack(), withPendingRecognition(baseline), false),
            std::nullopt, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.ticket.canStage(testCase.onto), testCase.canStage);
    }
}

}
