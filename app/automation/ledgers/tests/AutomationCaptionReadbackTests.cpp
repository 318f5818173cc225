#include "app/automation/ledgers/AutomationCaptionReadback.h"

#include "app/model/captions/TranscriptRecognitionCandidate.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::automationCaptionReadbackTests {
namespace {

using namespace AutomationCaptionReadback;
using Kind = Failure::Kind;
using Span = TranscriptAudioMap::Span;
using Json = nlohmann::json;

constexpr std::int64_t roomy = 16'777'215;

const Uuid projectID = *Uuid::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

TranscriptTimeRange range(double start, double end)
{
    return TranscriptTimeRange(start, end);
}

TranscriptSource source()
{
    return TranscriptSource(projectID, { 1 }, std::nullopt, std::nullopt);
}

TranscriptRecognition recognition(const std::vector<std::pair<double, double>>& captions, std::vector<Span> spans)
{
    std::vector<TranscriptSegment> segments;
    for (std::size_t index = 0; index < captions.size(); ++index)
        segments.push_back({ Uuid::random(), range(captions[index].first, captions[index].second), "caption " + std::to_string(index) });
    return TranscriptRecognition(Uuid::random(), source(), TranscriptAudioMap(std::move(spans)), "whisper.cpp", "base", "en", std::move(segments));
}

// Captions over the given audio ranges; audio time equals source time over [0, 100] unless spans say otherwise.
TranscriptDocument document(const std::vector<std::pair<double, double>>& captions,
    std::vector<Span> spans = { { range(0, 100), range(0, 100) } })
{
    return TranscriptDocument(TranscriptRecognitionCandidate(recognition(captions, std::move(spans))));
}

TranscriptDocument sevenCaptions()
{
    return document({ { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 }, { 6, 7 } });
}

Clip clip(double sourceStart, double sourceEnd, double speed = 1)
{
    return { .id = Uuid::random(), .startTime = 0, .endTime = sourceEnd - sourceStart, .sourceStart = sourceStart, .sourceEnd = sourceEnd,
        .availableStart = sourceStart, .availableEnd = sourceEnd, .speedMultiplier = speed };
}

std::optional<Kind> failureOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const Failure& failure) {
        return failure.kind();
    }
    return std::nullopt;
}

std::vector<std::string> captionTexts(const Page& page)
{
    std::vector<std::string> texts;
    for (const auto& caption : page.captions)
        texts.push_back(caption.text);
    return texts;
}

TEST(AutomationCaptionReadback, PagesFollowOffsetAndLimit)
{
    struct Case {
        const char* name;
        std::int64_t offset;
        std::int64_t limit;
        std::vector<std::string> texts;
        std::optional<std::int64_t> nextOffset;
    };
    const Case cases[] = {
        { "the last two", 5, 200, { "caption 5", "caption 6" }, std::nullopt },
        { "the first two", 0, 2, { "caption 0", "caption 1" }, 2 },
        { "the largest limit", 0, 500, { "caption 0", "caption 1", "caption 2", "caption 3", "caption 4", "caption 5", "caption 6" }, std::nullopt },
        { "ending exactly at the end", 4, 3, { "caption 4", "caption 5", "caption 6" }, std::nullopt },
        { "at the end", 7, 200, {}, std::nullopt },
        { "past the end", 1000, 1, {}, std::nullopt },
    };
    const auto transcript = std::optional(sevenCaptions());
    const std::vector<Clip> clips { clip(0, 10) };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto result = page(projectID, transcript, clips, testCase.offset, testCase.limit, roomy);
        EXPECT_EQ(captionTexts(result), testCase.texts);
        EXPECT_EQ(result.nextOffset, testCase.nextOffset);
        EXPECT_EQ(result.total, 7);
        EXPECT_EQ(result.offset, testCase.offset);
        EXPECT_EQ(result.limit, testCase.limit);
        EXPECT_EQ(result.recognitionId, transcript->recognition().id().string());
    }
}

TEST(AutomationCaptionReadback, PaginationIsCheckedBeforeAnythingElse)
{
    struct Case {
        const char* name;
        std::int64_t offset;
        std::int64_t limit;
    };
    const Case cases[] = { { "no captions", 0, 0 }, { "over 500", 0, 501 }, { "negative offset", -1, 10 } };
    // A budget of nothing and faulty clips would fail too, but later.
    const std::vector<Clip> faulty { clip(0, 10, 0) };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(failureOf([&] { page(projectID, sevenCaptions(), faulty, testCase.offset, testCase.limit, 0); }), Kind::invalidPagination);
    }
}

TEST(AutomationCaptionReadback, AbsentValuesAreWrittenAsNull)
{
    for (const std::int64_t offset : { 0, 3 }) {
        SCOPED_TRACE(offset);
        const auto result = page(projectID, std::nullopt, {}, offset, 200, roomy);
        EXPECT_EQ(Json::parse(encoded(json(result))),
            (Json { { "ok", true }, { "projectId", projectID.string() }, { "recognitionId", nullptr }, { "pendingRecognitionId", nullptr },
                { "pendingRecognition", false }, { "offset", offset }, { "limit", 200 }, { "total", 0 }, { "nextOffset", nullptr },
                { "captions", Json::array() } }));
    }
    const auto text = encoded(json(page(projectID, std::nullopt, {}, 0, 200, roomy)));
    EXPECT_NE(text.find(R"("nextOffset":null)"), std::string::npos);
    EXPECT_NE(text.find(R"("recognitionId":null)"), std::string::npos);
}

TEST(AutomationCaptionReadback, APendingRecognitionIsNamed)
{
    auto transcript = sevenCaptions();
    const auto pending = recognition({ { 0, 2 } }, { { range(0, 100), range(0, 100) } });
    transcript.stageReplacementRecognition(TranscriptRecognitionCandidate(pending));
    const auto result = page(projectID, transcript, { clip(0, 10) }, 0, 1, roomy);
    EXPECT_TRUE(result.pendingRecognition);
    EXPECT_EQ(result.pendingRecognitionId, pending.id().string());
    EXPECT_EQ(result.recognitionId, transcript.recognition().id().string());
}

TEST(AutomationCaptionReadback, TheEncodingIsCompactSortedAndKeepsTheSolidus)
{
    Caption caption { "ID", "a/b", 1, 2, { { "C", 1, 2, 3, 4, 5, 6 } } };
    EXPECT_EQ(encoded(json(caption)),
        R"({"audioEnd":2.0,"audioStart":1.0,"id":"ID","occurrences":[{"audioEnd":2.0,"audioStart":1.0,"clipId":"C","sourceEnd":4.0,"sourceStart":3.0,"timelineEnd":6.0,"timelineStart":5.0}],"text":"a/b"})");
    caption.text = "\xc3";
    EXPECT_THROW(encoded(json(caption)), nlohmann::json::type_error);
}

// What the page with these captions costs as counted: with the widest nextOffset, which here is null.
std::int64_t countedSize(const Page& full, std::size_t captions)
{
    auto counted = full;
    counted.captions.resize(captions);
    counted.nextOffset.reset();
    return static_cast<std::int64_t>(encoded(json(counted)).size());
}

TEST(AutomationCaptionReadback, TheByteBudgetIsCountedExactly)
{
    const auto transcript = std::optional(sevenCaptions());
    const std::vector<Clip> clips { clip(0, 10) };
    const auto full = page(projectID, transcript, clips, 0, 3, roomy);
    ASSERT_EQ(full.captions.size(), 3u);
    const auto envelope = countedSize(full, 0);

    struct Case {
        const char* name;
        std::int64_t budget;
        std::optional<Kind> failure;
        std::size_t captions;
        std::optional<std::int64_t> nextOffset;
    };
    const Case cases[] = {
        { "all three fit", countedSize(full, 3), std::nullopt, 3, 3 },
        { "one byte short of three", countedSize(full, 3) - 1, std::nullopt, 2, 2 },
        { "exactly one", countedSize(full, 1), std::nullopt, 1, 1 },
        { "not even one", countedSize(full, 1) - 1, Kind::entryTooLarge, 0, std::nullopt },
        { "only the envelope", envelope, Kind::entryTooLarge, 0, std::nullopt },
        { "below the envelope", envelope - 1, Kind::responseTooLarge, 0, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.failure) {
            EXPECT_EQ(failureOf([&] { page(projectID, transcript, clips, 0, 3, testCase.budget); }), testCase.failure);
            continue;
        }
        const auto result = page(projectID, transcript, clips, 0, 3, testCase.budget);
        EXPECT_EQ(result.captions.size(), testCase.captions);
        EXPECT_EQ(result.nextOffset, testCase.nextOffset);
        EXPECT_LE(static_cast<std::int64_t>(encoded(json(result)).size()), testCase.budget);
    }
}

TEST(AutomationCaptionReadback, AnEmptyPageStillNeedsItsEnvelope)
{
    const auto empty = page(projectID, std::nullopt, {}, 0, 200, roomy);
    const auto envelope = static_cast<std::int64_t>(encoded(json(empty)).size());
    EXPECT_NO_THROW(page(projectID, std::nullopt, {}, 0, 200, envelope));
    EXPECT_EQ(failureOf([&] { page(projectID, std::nullopt, {}, 0, 200, envelope - 1); }), Kind::responseTooLarge);
}

TEST(AutomationCaptionReadback, OccurrencesFollowClipsSpansAndSpeeds)
{
    const std::vector<Span> straight { { range(0, 100), range(0, 100) } };
    const std::vector<Span> twoSpans { { range(0, 5), range(0, 5) }, { range(5, 10), range(20, 25) } };
    const std::vector<Span> stretched { { range(0, 10), range(0, 20) } };
    using Expected = std::function<std::vector<Occurrence>(const std::vector<Clip>&)>;
    struct Case {
        const char* name;
        std::pair<double, double> caption;
        std::vector<Span> spans;
        std::vector<Clip> clips;
        Expected expected;
    };
    const Case cases[] = {
        { "speed 2 halves the timeline", { 4, 5 }, straight, { clip(0, 4), clip(4, 10, 2) },
            [](const auto& clips) { return std::vector<Occurrence> { { clips[1].id.string(), 4, 5, 4, 5, 4, 4.5 } }; } },
        { "half trimmed away", { 4, 5 }, straight, { clip(0, 4.5) },
            [](const auto& clips) { return std::vector<Occurrence> { { clips[0].id.string(), 4, 4.5, 4, 4.5, 4, 4.5 } }; } },
        { "all trimmed away", { 5, 6 }, straight, { clip(0, 4) }, [](const auto&) { return std::vector<Occurrence> {}; } },
        { "the same source shown twice", { 1, 2 }, straight, { clip(0, 10), clip(0, 10) },
            [](const auto& clips) {
                return std::vector<Occurrence> { { clips[0].id.string(), 1, 2, 1, 2, 1, 2 }, { clips[1].id.string(), 1, 2, 1, 2, 11, 12 } };
            } },
        { "across two spans", { 4, 6 }, twoSpans, { clip(0, 30) },
            [](const auto& clips) {
                return std::vector<Occurrence> { { clips[0].id.string(), 4, 5, 4, 5, 4, 5 }, { clips[0].id.string(), 5, 6, 20, 21, 20, 21 } };
            } },
        { "a stretched span", { 1, 2 }, stretched, { clip(0, 30) },
            [](const auto& clips) { return std::vector<Occurrence> { { clips[0].id.string(), 1, 2, 2, 4, 2, 4 } }; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto result = page(projectID, document({ testCase.caption }, testCase.spans), testCase.clips, 0, 1, roomy);
        ASSERT_EQ(result.captions.size(), 1u);
        EXPECT_EQ(result.captions[0].occurrences, testCase.expected(testCase.clips));
    }
}

TEST(AutomationCaptionReadback, ClipsThatCannotBePlacedFailEveryPageWithCaptions)
{
    const auto transcript = std::optional(sevenCaptions());
    const Clip good = clip(0, 3);
    const std::vector<std::vector<Clip>> faulty { { good, clip(3, 10, 0) }, { good, good } };
    for (const auto& clips : faulty) {
        // The first caption lies in the good clip, and still the page fails.
        EXPECT_EQ(failureOf([&] { page(projectID, transcript, clips, 0, 1, roomy); }), Kind::invalidTimeline);
        EXPECT_TRUE(page(projectID, transcript, clips, 7, 1, roomy).captions.empty());
    }
}

}
}
