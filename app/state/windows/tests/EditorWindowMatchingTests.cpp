#include "app/state/windows/EditorWindowMatching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::EditorWindowMatchingTests {

const Uuid projectID = *Uuid::fromString("11111111-1111-4111-8111-111111111111");
const Uuid otherID = *Uuid::fromString("22222222-2222-4222-8222-222222222222");
const Url package = Url::fileUrl("/projects/Demo.kestrovane");
const Url movedPackage = Url::fileUrl("/elsewhere/Demo.kestrovane");
const Url recording = Url::fileUrl("/tmp/recordings/Recording_1.mov");
const EditorFileIdentity packageIdentity { 7, 42, 1000 };

TEST(EditorWindowMatching, DecidesEachRecordByTheRulesOfSavedAndUnsavedProjects)
{
    const EditorWindowMatching::Request saved { projectID, recording, package, packageIdentity };
    const EditorWindowMatching::Request savedWithoutIdentity { projectID, recording, package, std::nullopt };
    const EditorWindowMatching::Request unsaved { projectID, recording, std::nullopt, std::nullopt };
    struct Case {
        std::string name;
        EditorWindowMatching::Request request;
        EditorWindowRecord record;
        bool matches;
    };
    const std::vector<Case> cases {
        { "same package URL", saved, { otherID, package, std::nullopt, std::nullopt, false }, true },
        { "same package URL, retired", saved, { otherID, package, std::nullopt, std::nullopt, true }, true },
        { "other path, same identity", saved, { otherID, movedPackage, packageIdentity, std::nullopt, false }, true },
        { "other path, same inode, no birth time on one side", saved, { otherID, movedPackage, EditorFileIdentity { 7, 42, std::nullopt }, std::nullopt, false }, true },
        { "other path, reused inode of another birth", saved, { otherID, movedPackage, EditorFileIdentity { 7, 42, 2000 }, std::nullopt, false }, false },
        { "other path, request without identity", savedWithoutIdentity, { otherID, movedPackage, packageIdentity, std::nullopt, false }, false },
        { "saved never matches by project id", saved, { projectID, movedPackage, EditorFileIdentity { 7, 43, 1000 }, std::nullopt, false }, false },
        { "saved never matches by temporary source", saved, { projectID, std::nullopt, std::nullopt, recording, false }, false },
        { "unsaved never matches a package", unsaved, { projectID, package, packageIdentity, recording, false }, false },
        { "unsaved by session", unsaved, { projectID, std::nullopt, std::nullopt, std::nullopt, false }, true },
        { "unsaved by session, retired", unsaved, { projectID, std::nullopt, std::nullopt, std::nullopt, true }, true },
        { "unsaved by temporary source", unsaved, { otherID, std::nullopt, std::nullopt, recording, false }, true },
        { "unsaved, other source", unsaved, { otherID, std::nullopt, std::nullopt, Url::fileUrl("/tmp/recordings/Recording_2.mov"), false }, false },
        { "unsaved, identities play no part", unsaved, { otherID, std::nullopt, packageIdentity, std::nullopt, false }, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(EditorWindowMatching::isMatch(entry.record, entry.request), entry.matches);
    }
}

TEST(EditorWindowMatching, SplitsMatchesByRetirementInRecordOrder)
{
    const EditorWindowMatching::Request request { projectID, recording, package, packageIdentity };
    const Uuid third = *Uuid::fromString("33333333-3333-4333-8333-333333333333");
    const Uuid fourth = *Uuid::fromString("44444444-4444-4444-8444-444444444444");
    const std::vector<EditorWindowRecord> records {
        { third, package, std::nullopt, std::nullopt, true },
        { otherID, movedPackage, std::nullopt, std::nullopt, false },
        { fourth, movedPackage, packageIdentity, std::nullopt, false },
        { projectID, package, std::nullopt, std::nullopt, false },
        { otherID, package, std::nullopt, std::nullopt, true },
    };

    EXPECT_EQ(EditorWindowMatching::matches(request, records), (EditorWindowMatching::Matches { { fourth, projectID }, { third, otherID } }));
    EXPECT_EQ(EditorWindowMatching::matches(request, {}), EditorWindowMatching::Matches {});
}

}
