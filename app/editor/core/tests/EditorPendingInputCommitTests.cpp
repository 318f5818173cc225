#include "app/editor/core/EditorPendingInputCommit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editorPendingInputCommitTests {

using namespace kestrovane;

namespace {

const Uuid title = *Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC96401");
const Uuid caption = *Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC96402");

struct Mark {
    bool pending;
    Uuid owner;
};

}

TEST(EditorPendingInputCommit, StartsWithNothingPending)
{
    EditorPendingInputCommit commit;
    EXPECT_FALSE(commit.hasPendingEdits().get());
}

TEST(EditorPendingInputCommit, HasPendingEditsWhileAnyFieldHoldsTypedTextAndPublishesOnlyChanges)
{
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        bool pending;
        std::vector<bool> published;
    };
    const std::vector<Case> cases = {
        { "one field marks", { { true, title } }, true, { true } },
        { "one field marks and clears", { { true, title }, { false, title } }, false, { true, false } },
        { "the same field marks twice", { { true, title }, { true, title } }, true, { true } },
        { "a second field joins", { { true, title }, { true, caption } }, true, { true } },
        { "one of two fields clears", { { true, title }, { true, caption }, { false, title } }, true, { true } },
        { "both fields clear", { { true, title }, { true, caption }, { false, title }, { false, caption } }, false,
            { true, false } },
        { "clearing a field that never marked", { { false, caption } }, false, {} },
        { "another field clears", { { true, title }, { false, caption } }, true, { true } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorPendingInputCommit commit;
        std::vector<bool> published;
        int willChange = 0;
        const auto valueConnection = commit.hasPendingEdits().changes().connect([&](bool value) { published.push_back(value); });
        const auto willChangeConnection = commit.objectWillChange().connect([&] { ++willChange; });

        for (const auto& mark : testCase.marks)
            commit.setPending(mark.pending, mark.owner);

        EXPECT_EQ(commit.hasPendingEdits().get(), testCase.pending);
        EXPECT_EQ(published, testCase.published);
        EXPECT_EQ(willChange, static_cast<int>(testCase.published.size()));
    }
}

TEST(EditorPendingInputCommit, ARequestReachesEverySubscribedField)
{
    EditorPendingInputCommit commit;
    commit.setPending(true, title);
    commit.setPending(true, caption);
    std::vector<std::string> committed;
    // Each field commits its text and clears its mark, as a text field does on a request.
    const auto titleField = commit.requests().connect([&] {
        committed.push_back("title");
        commit.setPending(false, title);
    });
    auto captionField = commit.requests().connect([&] {
        committed.push_back("caption");
        commit.setPending(false, caption);
    });

    commit.requestCommit();

    EXPECT_EQ(committed, (std::vector<std::string> { "title", "caption" }));
    EXPECT_FALSE(commit.hasPendingEdits().get());

    captionField.disconnect();
    commit.requestCommit();
    EXPECT_EQ(committed, (std::vector<std::string> { "title", "caption", "title" }));
}

}
