#include "app/model/tests/ModelTestSupport.h"
#include "app/model/timeline/Clip.h"

#include <limits>

namespace clipTests {

using namespace kestrovane;

namespace {

constexpr const char* clipId = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";

std::string clipJson(const std::string& extra)
{
    return std::string(R"({"id": ")") + clipId + R"(", "startTime": 0, "endTime": 4, "sourceStart": 2, "sourceEnd": 6)" + extra + "}";
}

}

TEST(Clip, AvailableRangeDefaultsToTheSourceRange)
{
    auto clip = Clip::decode(parseJson(clipJson("")));
    EXPECT_EQ(clip.availableStart, 2);
    EXPECT_EQ(clip.availableEnd, 6);
    auto wider = Clip::decode(parseJson(clipJson(R"(, "availableStart": 0, "availableEnd": 10)")));
    EXPECT_EQ(wider.availableStart, 0);
    EXPECT_EQ(wider.availableEnd, 10);
}

TEST(Clip, SpeedIsOneWhenAbsentAndClampedToOneToEight)
{
    struct Case {
        const char* extra;
        double speed;
    };
    const Case cases[] = {
        { "", 1 },
        { R"(, "speedMultiplier": null)", 1 },
        { R"(, "speedMultiplier": 0.25)", 1 },
        { R"(, "speedMultiplier": 0.5)", 1 },
        { R"(, "speedMultiplier": 2.5)", 2.5 },
        { R"(, "speedMultiplier": 12)", 8 },
        { R"(, "speedMultiplier": 100)", 8 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.extra);
        EXPECT_EQ(Clip::decode(parseJson(clipJson(testCase.extra))).speedMultiplier, testCase.speed);
    }
    nlohmann::json withNaN = parseJson(clipJson(""));
    withNaN["speedMultiplier"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Clip::decode(withNaN).speedMultiplier, 1);
}

TEST(Clip, WritesAllEightKeysWithTheIdentifierInUpperCase)
{
    auto clip = Clip::decode(parseJson(clipJson(R"(, "speedMultiplier": 2, "ignored": true)")));
    auto written = Clip::encode(clip);
    EXPECT_EQ(written.size(), 8u);
    EXPECT_EQ(written["id"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(written["availableStart"], 2.0);
    EXPECT_EQ(written["speedMultiplier"], 2.0);
    EXPECT_EQ(Clip::decode(written), clip);

    // Written as held, without clamping.
    clip.speedMultiplier = 20;
    EXPECT_EQ(Clip::encode(clip)["speedMultiplier"], 20.0);
}

TEST(Clip, EqualityCoversEveryField)
{
    auto clip = Clip::decode(parseJson(clipJson("")));
    auto changes = std::vector<std::function<void(Clip&)>> {
        [](Clip& c) { c.id = Uuid::random(); },
        [](Clip& c) { c.startTime = 0.5; },
        [](Clip& c) { c.endTime = 5; },
        [](Clip& c) { c.sourceStart = 1; },
        [](Clip& c) { c.sourceEnd = 7; },
        [](Clip& c) { c.availableStart = 0; },
        [](Clip& c) { c.availableEnd = 9; },
        [](Clip& c) { c.speedMultiplier = 3; },
    };
    for (std::size_t index = 0; index < changes.size(); ++index) {
        SCOPED_TRACE(index);
        Clip changed = clip;
        changes[index](changed);
        EXPECT_NE(changed, clip);
    }
}

TEST(Clip, MissingOrBadRequiredMembersFail)
{
    struct Case {
        std::string text;
        CodingError::Kind kind;
        const char* key;
    };
    const Case cases[] = {
        { R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "startTime": 0, "endTime": 4, "sourceStart": 2})",
            CodingError::Kind::keyNotFound, "sourceEnd" },
        { R"({"startTime": 0, "endTime": 4, "sourceStart": 2, "sourceEnd": 6})", CodingError::Kind::keyNotFound, "id" },
        { R"({"id": "nope", "startTime": 0, "endTime": 4, "sourceStart": 2, "sourceEnd": 6})", CodingError::Kind::dataCorrupted, "id" },
        { clipJson(R"(, "speedMultiplier": "fast")"), CodingError::Kind::typeMismatch, "speedMultiplier" },
        { clipJson(R"(, "availableEnd": [1])"), CodingError::Kind::typeMismatch, "availableEnd" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        auto error = codingFailure([&] { Clip::decode(parseJson(testCase.text), { "clips", "Index 0" }); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), testCase.kind);
        EXPECT_EQ(error->codingPath(), (CodingPath { "clips", "Index 0", testCase.key }));
    }
}

TEST(Clip, NonFiniteTimesFailOnWriting)
{
    auto clip = Clip::decode(parseJson(clipJson("")));
    clip.endTime = std::numeric_limits<double>::infinity();
    auto error = codingFailure([&] { Clip::encode(clip, { "clips", "Index 1" }); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), CodingError::Kind::invalidValue);
    EXPECT_EQ(error->codingPath(), (CodingPath { "clips", "Index 1", "endTime" }));
}

}
