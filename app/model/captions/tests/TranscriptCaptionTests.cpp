#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

namespace kestrovane::transcriptCaptionTests {
namespace {

TranscriptCaption caption(std::string text, double start, double end, std::optional<std::vector<TranscriptWord>> words = std::nullopt)
{
    return { Uuid::random(), timeRange(start, end), std::move(text), std::move(words) };
}

TEST(TranscriptCaptionTest, WordsMustSpellTheTextInOrderInsideTheCaption)
{
    std::vector<TranscriptWord> helloWorld { testWord(" Hello", 1.0, 1.4), testWord(" world", 1.4, 2.0) };
    struct Case {
        const char* name;
        TranscriptCaption caption;
        bool valid;
    };
    std::vector<Case> cases = {
        { "words spell the text", caption(" Hello world", 1.0, 2.0, helloWorld), true },
        { "text lacks the leading space", caption("Hello world", 1.0, 2.0, helloWorld), false },
        { "gap between words", caption("ab", 0, 3, std::vector { testWord("a", 0, 1), testWord("b", 2, 3) }), true },
        { "overlapping words", caption("ab", 0, 3, std::vector { testWord("a", 0, 1.5), testWord("b", 1, 3) }), false },
        { "first word before the caption", caption("ab", 1, 3, std::vector { testWord("a", 0.5, 1.5), testWord("b", 2, 3) }), false },
        { "last word after the caption", caption("ab", 0, 3, std::vector { testWord("a", 0, 1), testWord("b", 2, 3.5) }), false },
        { "empty words, empty text", caption("", 0, 1, std::vector<TranscriptWord> {}), true },
        { "empty words, one letter", caption("a", 0, 1, std::vector<TranscriptWord> {}), false },
        { "canonically equal spelling", caption("e\xCC\x81", 0, 1, std::vector { testWord("\xC3\xA9", 0, 1) }), true },
        { "text of 65,536 bytes", caption(std::string(65536, 'a'), 0, 1), true },
        { "text of 65,537 bytes", caption(std::string(65537, 'a'), 0, 1), false },
        { "65,537 bytes with words", caption(std::string(65537, 'a'), 0, 1, std::vector { testWord(std::string(65536, 'a'), 0, 0.5), testWord("a", 0.5, 1) }), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.valid)
            EXPECT_NO_THROW(testCase.caption.validate());
        else
            EXPECT_EQ(transcriptFailure([&] { testCase.caption.validate(); }), TranscriptError::Kind::invalidRecognition);
    }
}

TEST(TranscriptCaptionTest, WordsNeedTextOfBoundedSize)
{
    EXPECT_EQ(transcriptFailure([] { testWord("", 0, 1); }), TranscriptError::Kind::invalidRecognition);
    EXPECT_EQ(transcriptFailure([] { testWord(std::string(65537, 'a'), 0, 1); }), TranscriptError::Kind::invalidRecognition);
}

TEST(TranscriptCaptionTest, ListRules)
{
    auto map = straightAudioMap(10);
    auto shared = caption("a", 0, 1);
    auto duplicate = shared;
    duplicate.audioRange = timeRange(1, 2);
    EXPECT_EQ(transcriptFailure([&] { TranscriptCaption::validate({ shared, duplicate }, map); }), TranscriptError::Kind::invalidRecognition);
    EXPECT_EQ(transcriptFailure([&] { TranscriptCaption::validate({ caption("a", 9, 11) }, map); }), TranscriptError::Kind::invalidAudioMapping);
    // Overlapping and unordered captions are fine.
    EXPECT_NO_THROW(TranscriptCaption::validate({ caption("b", 2, 4), caption("a", 1, 3) }, map));

    std::vector<TranscriptCaption> many;
    for (int index = 0; index < 20001; ++index)
        many.push_back(caption("a", 0, 1));
    EXPECT_EQ(transcriptFailure([&] { TranscriptCaption::validate(many, map); }), TranscriptError::Kind::invalidRecognition);
}

TEST(TranscriptCaptionTest, WordTextsOfAllCaptionsAreBounded)
{
    auto map = straightAudioMap(1000);
    // 128 captions of 65,536 word bytes each make exactly 8,388,608 bytes.
    std::vector<TranscriptCaption> captions;
    std::string text(65536, 'a');
    for (int index = 0; index < 128; ++index)
        captions.push_back(caption(text, index, index + 1, std::vector { testWord(text, index, index + 1) }));
    EXPECT_NO_THROW(TranscriptCaption::validate(captions, map));
    captions.push_back(caption("b", 500, 501, std::vector { testWord("b", 500, 501) }));
    EXPECT_EQ(transcriptFailure([&] { TranscriptCaption::validate(captions, map); }), TranscriptError::Kind::invalidRecognition);
}

TEST(TranscriptCaptionTest, ReplacingTextKeepsWordsOnlyWhileTheyStillSpellIt)
{
    auto original = caption("Hello world", 0, 2, std::vector { testWord("Hello", 0, 1), testWord(" world", 1, 2) });
    auto same = original.replacingText("Hello world");
    ASSERT_TRUE(same.words);
    EXPECT_EQ(same.words->size(), 2u);
    auto changed = original.replacingText("Hello worle");
    EXPECT_FALSE(changed.words);
    EXPECT_EQ(changed.text, "Hello worle");
    EXPECT_EQ(changed.id, original.id);
    EXPECT_EQ(transcriptFailure([&] { original.replacingText(std::string(65537, 'a')); }), TranscriptError::Kind::invalidRecognition);
}

TEST(TranscriptCaptionTest, ReplacingTimingCarriesWordsWithExactEndpoints)
{
    auto original = caption("abc", 10, 20, std::vector { testWord("a", 10, 12), testWord("b", 12, 14), testWord("c", 17, 20) });
    auto moved = original.replacingTiming(timeRange(10, 15));
    ASSERT_TRUE(moved.words);
    EXPECT_EQ((*moved.words)[0].audioRange, timeRange(10, 11));
    EXPECT_EQ((*moved.words)[1].audioRange, timeRange(11, 12));
    EXPECT_EQ((*moved.words)[2].audioRange.end(), 15.0);
    EXPECT_EQ(moved.text, "abc");

    auto emptyWords = caption("", 10, 20, std::vector<TranscriptWord> {}).replacingTiming(timeRange(0, 1));
    ASSERT_TRUE(emptyWords.words);
    EXPECT_TRUE(emptyWords.words->empty());
    EXPECT_FALSE(caption("x", 10, 20).replacingTiming(timeRange(0, 1)).words);

    // A word a billionth of the caption long vanishes when the caption shrinks to almost nothing.
    auto tiny = caption("ab", 0, 1, std::vector { testWord("a", 0, 0.5), testWord("b", 0.5, 0.5 + 1e-9) });
    EXPECT_EQ(transcriptFailure([&] { tiny.replacingTiming(timeRange(1e300, 1e300 + 1e285)); }), TranscriptError::Kind::invalidTimeRange);
}

TEST(TranscriptCaptionTest, AbsentAndEmptyWordListsStayApart)
{
    auto withoutWords = parseJson(R"({"id": "0A5C7D8E-1111-4222-8333-944455556666", "audioRange": {"start": 0, "end": 1}, "text": ""})");
    auto decoded = TranscriptCaption::decode(withoutWords);
    EXPECT_FALSE(decoded.words);
    EXPECT_FALSE(TranscriptCaption::encode(decoded).contains("words"));

    auto nullWords = withoutWords;
    nullWords["words"] = nullptr;
    EXPECT_FALSE(TranscriptCaption::decode(nullWords).words);

    auto emptyWords = withoutWords;
    emptyWords["words"] = nlohmann::json::array();
    auto decodedEmpty = TranscriptCaption::decode(emptyWords);
    ASSERT_TRUE(decodedEmpty.words);
    EXPECT_EQ(TranscriptCaption::encode(decodedEmpty)["words"], nlohmann::json::array());
    EXPECT_NE(decoded, decodedEmpty);
}

TEST(TranscriptCaptionTest, ReadingRefusesBrokenCaptionsAndText)
{
    auto value = parseJson(R"({"id": "0A5C7D8E-1111-4222-8333-944455556666", "audioRange": {"start": 0, "end": 1}, "text": "ab",
        "words": [{"text": "a", "audioRange": {"start": 0, "end": 0.5}}]})");
    EXPECT_EQ(transcriptFailure([&] { TranscriptCaption::decode(value); }), TranscriptError::Kind::invalidRecognition);
    value.erase("words");
    value["text"] = std::string("a\xC3", 2);
    expectCodingFailure([&] { TranscriptCaption::decode(value); }, CodingError::Kind::dataCorrupted, { "text" });
    value.erase("text");
    expectCodingFailure([&] { TranscriptCaption::decode(value); }, CodingError::Kind::keyNotFound, { "text" });
}

}
}
