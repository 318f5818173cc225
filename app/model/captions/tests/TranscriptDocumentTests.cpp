#include "app/editor/captions/EditorCaptions.h"
#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

namespace kestrovane::transcriptDocumentTests {
namespace {

using TranscriptKind = TranscriptError::Kind;
using Role = TranscriptSource::Role;

const std::string digestA(64, 'a');
const std::string digestB(64, 'b');

TEST(TranscriptDocumentTest, LooksUpAndReplacesCaptionsByID)
{
    auto document = helloWorldDocument();
    const auto& first = document.captions()[0];
    EXPECT_EQ(document.caption(first.id).text, "Hello");
    EXPECT_EQ(transcriptFailure([&] { document.caption(Uuid::random()); }), TranscriptKind::unknownSegment);
    TranscriptCaption stranger { Uuid::random(), timeRange(0, 1), "x", std::nullopt };
    EXPECT_EQ(transcriptFailure([&] { document.replaceCaption(stranger); }), TranscriptKind::unknownSegment);

    document.replaceCaption(first.replacingText("Howdy"));
    EXPECT_EQ(document.captions()[0].text, "Howdy");
    EXPECT_TRUE(document.hasManualEdits());
}

TEST(TranscriptDocumentTest, AFailedMutationLeavesTheDocumentAsItWas)
{
    auto document = helloWorldDocument();
    document.replaceCaption(document.captions()[0].replacingText("Howdy"));
    const auto before = document;
    const auto beforeOrder = document.legacyEditOrder();
    auto outside = document.captions()[1].replacingTiming(timeRange(99, 101));
    EXPECT_EQ(transcriptFailure([&] { document.replaceCaption(outside); }), TranscriptKind::invalidAudioMapping);
    auto duplicated = document.captions();
    duplicated.push_back(duplicated[0]);
    EXPECT_EQ(transcriptFailure([&] { document.replaceCaptions(duplicated); }), TranscriptKind::invalidRecognition);
    EXPECT_EQ(transcriptFailure([&] { document.acceptPendingRecognition(true); }), TranscriptKind::noPendingRecognition);
    EXPECT_EQ(document, before);
    EXPECT_EQ(document.captions(), before.captions());
    EXPECT_EQ(document.legacyEditOrder(), beforeOrder);
}

TEST(TranscriptDocumentTest, ManualEditsIgnoreWordsButSeeTextRangeAndCount)
{
    auto document = helloWorldDocument();
    EXPECT_FALSE(document.hasManualEdits());
    auto timed = document.captions()[0];
    timed.words = std::vector { TranscriptWord::make("Hello", timeRange(0, 1)) };
    document.replaceCaption(timed);
    EXPECT_FALSE(document.hasManualEdits());
    document.replaceCaption(document.captions()[1].replacingTiming(timeRange(1, 1.5)));
    EXPECT_TRUE(document.hasManualEdits());
    document.replaceCaptions({ document.captions()[0] });
    EXPECT_TRUE(document.hasManualEdits());
}

TEST(TranscriptDocumentTest, ReplacementSources)
{
    TranscriptDocument document(TranscriptRecognitionCandidate(testRecognition({}, testSource({ 1 }, Role::microphone, digestA))));
    struct Case {
        const char* name;
        TranscriptSource source;
        bool accepted;
    };
    std::vector<Case> cases = {
        { "same everything", testSource({ 1 }, Role::microphone, digestA), true },
        { "same tracks, another role", testSource({ 1 }, Role::systemAudio, digestA), false },
        { "other tracks, same digest", testSource({ 1, 2 }, Role::mixed, digestA), true },
        { "other digest", testSource({ 1, 2 }, Role::mixed, digestB), false },
        { "no digest", testSource({ 1 }, Role::microphone), false },
        { "another project", TranscriptSource(Uuid::random(), { 1 }, Role::microphone, digestA), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(document.acceptsReplacementSource(testCase.source), testCase.accepted);
        auto candidate = TranscriptRecognitionCandidate(testRecognition({}, testCase.source));
        if (testCase.accepted)
            EXPECT_NO_THROW(document.stageReplacementRecognition(candidate));
        else
            EXPECT_EQ(transcriptFailure([&] { document.stageReplacementRecognition(candidate); }), TranscriptKind::incompatibleSource);
    }
}

TEST(TranscriptDocumentTest, AcceptingThePendingRecognitionRespectsManualEdits)
{
    auto unedited = helloWorldDocument();
    auto pending = testRecognition({ testSegment("Hi", 0, 1) });
    unedited.stageReplacementRecognition(TranscriptRecognitionCandidate(pending));
    unedited.acceptPendingRecognition(false);
    EXPECT_EQ(unedited.recognition(), pending);
    EXPECT_FALSE(unedited.pendingRecognition());

    auto document = TranscriptDocument::decode(TranscriptDocument::encode(helloWorldDocument()));
    document.replaceCaption(document.captions()[0].replacingText("Howdy"));
    document.stageReplacementRecognition(TranscriptRecognitionCandidate(pending));
    EXPECT_EQ(transcriptFailure([&] { document.acceptPendingRecognition(false); }), TranscriptKind::manualEditsRequireReview);
    ASSERT_TRUE(document.pendingRecognition());
    EXPECT_EQ(document.captions()[0].text, "Howdy");
    document.acceptPendingRecognition(true);
    EXPECT_TRUE(document.legacyEditOrder().empty());
    EXPECT_FALSE(document.decodedSchemaVersion());
    EXPECT_EQ(document.captions().size(), 1u);
    EXPECT_EQ(document.captions()[0].text, "Hi");
}

TEST(TranscriptDocumentTest, EqualityComparesTheEditOrderOnlyInTheFirstLayout)
{
    auto base = helloWorldDocument();
    const Uuid first = base.captions()[0].id;
    const Uuid second = base.captions()[1].id;
    auto editBoth = [&](TranscriptDocument document, const Uuid& earlier, const Uuid& later) {
        auto textFor = [&](const Uuid& id) { return id == first ? std::string("Howdy") : std::string("planet"); };
        document.replaceCaption(document.caption(earlier).replacingText(textFor(earlier)));
        document.replaceCaption(document.caption(later).replacingText(textFor(later)));
        return document;
    };
    auto oneOrder = editBoth(base, first, second);
    auto otherOrder = editBoth(base, second, first);
    EXPECT_EQ(oneOrder.captions(), otherOrder.captions());
    EXPECT_FALSE(oneOrder == otherOrder);

    // Split the first caption in both: the caption-list layout has no edit order to compare.
    auto split = [&](TranscriptDocument document) {
        auto captions = document.captions();
        captions[0] = { first, timeRange(0, 0.5), "How", std::nullopt };
        captions.insert(captions.begin() + 1, TranscriptCaption { *Uuid::fromString("0A5C7D8E-1111-4222-8333-944455556666"), timeRange(0.5, 1), "dy", std::nullopt });
        document.replaceCaptions(captions);
        return document;
    };
    EXPECT_EQ(split(oneOrder), split(otherOrder));
}

}
}
