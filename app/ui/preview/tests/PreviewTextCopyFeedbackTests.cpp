#include "app/ui/preview/PreviewTextCopyFeedback.h"

#include "platform/text/Localizer.h"

#include <gtest/gtest.h>

namespace kestrovane::previewTextCopyFeedbackTests {

namespace {

using State = PreviewTextCopyFeedback::ButtonState;

// The feedback with its delayed clearing held until the test runs it.
struct FeedbackTest : ::testing::Test {
    std::vector<std::pair<double, std::function<void()>>> scheduled;
    int changes = 0;
    PreviewTextCopyFeedback feedback { [this](double delay, std::function<void()> run) { scheduled.emplace_back(delay, std::move(run)); },
        [this] { ++changes; } };
    Uuid card = Uuid::random();
    Uuid other = Uuid::random();

    State state(const Uuid& id) const { return feedback.buttonState(id, Localizer::shared()); }
    ScreenshotPreviewTextRecognitionOutcome outcome(const Uuid& id, bool copied, bool noTextFound, bool textUnavailable) const
    {
        return { id.string(), copied, noTextFound, textUnavailable };
    }
};

const State idle { .systemName = "text.viewfinder", .helpText = "Copy text" };

TEST_F(FeedbackTest, RecognisingSpinsItsCardAndDisablesEveryCard)
{
    feedback.beginRecognizing(card);
    EXPECT_TRUE(feedback.isRecognizing());
    EXPECT_EQ(state(card), (State { .systemName = "text.viewfinder", .isLoading = true, .isDisabled = true, .helpText = "Copy text" }));
    EXPECT_EQ(state(other), (State { .systemName = "text.viewfinder", .isDisabled = true, .helpText = "Copy text" }));
}

TEST_F(FeedbackTest, EachOutcomeShowsOnItsCardForAMomentThenTheButtonIsIdleAgain)
{
    struct Case {
        const char* name;
        bool copied, noTextFound, textUnavailable;
        State shown;
    };
    const std::vector<Case> cases {
        { "copied", true, false, false, { .systemName = "checkmark", .helpText = "Copy text" } },
        { "no text", false, true, false, { .systemName = "text.viewfinder", .helpText = "No text found in screenshot", .bubble = "No text" } },
        { "unreadable", false, false, true,
            { .systemName = "text.viewfinder", .helpText = "Couldn’t read text", .bubble = "Couldn’t read text" } },
        { "a message was shown", false, false, false, idle },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scheduled.clear();
        feedback.beginRecognizing(card);
        feedback.handle(outcome(card, c.copied, c.noTextFound, c.textUnavailable), true);
        EXPECT_FALSE(feedback.isRecognizing());
        EXPECT_EQ(state(card), c.shown);
        EXPECT_EQ(state(other), idle);
        for (auto& [delay, run] : scheduled) {
            EXPECT_EQ(delay, PreviewTextCopyFeedback::outcomeDuration);
            run();
        }
        EXPECT_EQ(state(card), idle);
    }
}

TEST_F(FeedbackTest, ANewerOutcomeOutlivesTheEarliersClearing)
{
    feedback.beginRecognizing(card);
    feedback.handle(outcome(card, true, false, false), true);
    feedback.beginRecognizing(other);
    feedback.handle(outcome(other, false, true, false), true);
    ASSERT_EQ(scheduled.size(), 2u);
    scheduled[0].second();
    EXPECT_EQ(state(other).bubble, "No text");
    EXPECT_EQ(state(card), idle);
}

TEST_F(FeedbackTest, AStrayNoTextOutcomeIsIgnoredAndAGoneCardShowsNothing)
{
    feedback.beginRecognizing(card);
    feedback.handle(outcome(other, false, true, false), true);
    EXPECT_TRUE(feedback.isRecognizing());
    feedback.handle(outcome(card, true, false, false), false);
    EXPECT_FALSE(feedback.isRecognizing());
    EXPECT_EQ(state(card), idle);
    EXPECT_TRUE(scheduled.empty());
    feedback.handle({ "not an identifier", true, false, false }, true);
    EXPECT_EQ(state(card), idle);
}

}

}
