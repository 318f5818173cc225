#include "platform/uuid/Uuid.h"

#include "platform/json/JsonParsing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

namespace uuidTests {

using namespace kestrovane;

TEST(Uuid, RandomIdentifiersAreVersionFourVariantOneAndDistinct)
{
    std::set<Uuid> seen;
    for (int index = 0; index < 64; ++index) {
        Uuid uuid = Uuid::random();
        EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
        EXPECT_EQ(uuid.bytes()[8] >> 6, 2);
        std::string text = uuid.string();
        EXPECT_EQ(text[14], '4');
        EXPECT_TRUE(seen.insert(uuid).second);
    }
}

TEST(Uuid, WritesUpperCaseAndReadsEitherCase)
{
    auto lower = Uuid::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(Uuid::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), lower);
    EXPECT_EQ(Uuid::fromString(lower->string()), lower);
}

TEST(Uuid, RefusesAnythingButTheStrictHyphenatedForm)
{
    const char* texts[] = {
        "",
        "E621E1F8C36C495A93FC0C247A3E6E5F",
        "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
        "urn:uuid:E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",
        "E621E1F8-C36C-495A-93FC+0C247A3E6E5F",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
        "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",
        " E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Uuid::fromString(text));
    }
}

TEST(Uuid, DecodingReportsTypedErrorsWithThePath)
{
    struct Case {
        const char* json;
        CodingError::Kind kind;
    };
    const Case cases[] = {
        { "\"not-a-uuid\"", CodingError::Kind::dataCorrupted },
        { "42", CodingError::Kind::typeMismatch },
        { "null", CodingError::Kind::typeMismatch },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        try {
            Uuid::decode(parseJson(testCase.json), { "clips", "Index 0", "id" });
            ADD_FAILURE() << "decoded";
        } catch (const CodingError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            EXPECT_EQ(error.codingPath(), (CodingPath { "clips", "Index 0", "id" }));
        }
    }
    EXPECT_EQ(Uuid::encode(*Uuid::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

}
