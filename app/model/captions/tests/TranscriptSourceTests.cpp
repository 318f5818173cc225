#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

namespace kestrovane::transcriptSourceTests {
namespace {

using Role = TranscriptSource::Role;

nlohmann::json sourceJson(nlohmann::json members)
{
    nlohmann::json value { { "projectID", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" } };
    value.update(members);
    return value;
}

TEST(TranscriptSourceTest, TracksAreSortedAndRolesFollowTheTrackCount)
{
    auto source = testSource({ 3, 1 });
    EXPECT_EQ(source.audioTrackIDs(), (std::vector<std::int32_t> { 1, 3 }));
    EXPECT_EQ(source.role(), Role::mixed);
    EXPECT_EQ(testSource({ 2 }).role(), Role::unspecified);
    for (Role role : allCases<Role>())
        EXPECT_EQ(testSource({ 2 }, role).role(), role);
}

TEST(TranscriptSourceTest, RefusesBrokenSources)
{
    std::vector<std::int32_t> sixtyFive;
    for (int id = 1; id <= 65; ++id)
        sixtyFive.push_back(id);
    const std::string digest(64, 'a');
    struct Case {
        const char* name;
        std::vector<std::int32_t> tracks;
        std::optional<Role> role;
        std::optional<std::string> digest;
    };
    std::vector<Case> cases = {
        { "no tracks", {}, std::nullopt, std::nullopt },
        { "track zero", { 0 }, std::nullopt, std::nullopt },
        { "negative track", { -2, 3 }, Role::mixed, std::nullopt },
        { "repeated track", { 2, 2 }, Role::mixed, std::nullopt },
        { "65 tracks", sixtyFive, std::nullopt, std::nullopt },
        { "several tracks as microphone", { 1, 2 }, Role::microphone, std::nullopt },
        { "upper-case digest", { 1 }, std::nullopt, std::string(63, 'a') + "A" },
        { "63-character digest", { 1 }, std::nullopt, std::string(63, 'a') },
        { "65-character digest", { 1 }, std::nullopt, std::string(65, 'a') },
        { "empty digest", { 1 }, std::nullopt, std::string() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(transcriptFailure([&] { testSource(testCase.tracks, testCase.role, testCase.digest); }), TranscriptError::Kind::invalidSource);
    }
    sixtyFive.pop_back();
    EXPECT_NO_THROW(testSource(sixtyFive, std::nullopt, digest));
}

TEST(TranscriptSourceTest, ReadsTheLowestTrackAndTheList)
{
    auto single = TranscriptSource::decode(sourceJson({ { "audioTrackID", 2 }, { "role", "unspecified" } }));
    EXPECT_EQ(single.audioTrackIDs(), std::vector<std::int32_t> { 2 });
    EXPECT_FALSE(TranscriptSource::encode(single).contains("audioTrackIDs"));

    auto several = TranscriptSource::decode(sourceJson({ { "audioTrackID", 1 }, { "audioTrackIDs", { 3, 1 } }, { "role", "mixed" } }));
    EXPECT_EQ(several.audioTrackIDs(), (std::vector<std::int32_t> { 1, 3 }));
    auto written = TranscriptSource::encode(several);
    EXPECT_EQ(written["audioTrackID"], 1);
    EXPECT_EQ(written["audioTrackIDs"], nlohmann::json({ 1, 3 }));
    EXPECT_EQ(TranscriptSource::decode(written), several);

    EXPECT_EQ(transcriptFailure([] { TranscriptSource::decode(sourceJson({ { "audioTrackID", 3 }, { "audioTrackIDs", { 3, 1 } }, { "role", "mixed" } })); }),
        TranscriptError::Kind::invalidSource);
    EXPECT_EQ(transcriptFailure([] { TranscriptSource::decode(sourceJson({ { "audioTrackID", 1 }, { "audioTrackIDs", { 3, 1 } }, { "role", "microphone" } })); }),
        TranscriptError::Kind::invalidSource);
    EXPECT_EQ(transcriptFailure([] { TranscriptSource::decode(sourceJson({ { "audioTrackID", 1 }, { "role", "mixed" }, { "mediaSHA256", "" } })); }),
        TranscriptError::Kind::invalidSource);
}

TEST(TranscriptSourceTest, MalformedMembersFailWithTheReadersError)
{
    std::vector<JsonFailureCase> cases = {
        { "missing audioTrackID", sourceJson({ { "audioTrackIDs", { 1 } }, { "role", "mixed" } }), CodingError::Kind::keyNotFound, { "audioTrackID" } },
        { "fractional track", sourceJson({ { "audioTrackID", 1.5 }, { "role", "mixed" } }), CodingError::Kind::dataCorrupted, { "audioTrackID" } },
        { "track beyond 32 bits", sourceJson({ { "audioTrackID", 4294967297 }, { "role", "mixed" } }), CodingError::Kind::dataCorrupted, { "audioTrackID" } },
        { "string track", sourceJson({ { "audioTrackID", "1" }, { "role", "mixed" } }), CodingError::Kind::typeMismatch, { "audioTrackID" } },
        { "unknown role", sourceJson({ { "audioTrackID", 1 }, { "role", "speaker" } }), CodingError::Kind::dataCorrupted, { "role" } },
        { "missing role", sourceJson({ { "audioTrackID", 1 } }), CodingError::Kind::keyNotFound, { "role" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto error = codingFailure([&] { TranscriptSource::decode(testCase.json); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), testCase.kind);
        EXPECT_EQ(error->codingPath(), testCase.path);
    }
}

}
}
