#include "app/diagnostics/feedback/FeedbackCategory.h"
#include "app/diagnostics/tests/FeedbackFormFixture.h"

#include <gtest/gtest.h>

namespace kestrovane::test {
namespace {

using Status = FeedbackFormModel::StatusMessage;
using Style = FeedbackFormModel::Style;

struct FeedbackFormModelTest : ::testing::Test, FeedbackFormFixture {};

TEST(FeedbackCategory, RawValuesAndTitles)
{
    EXPECT_EQ(rawValue(FeedbackCategory::problem), "problem");
    EXPECT_EQ(localizedTitleString(FeedbackCategory::request), "Request");
    EXPECT_EQ(localizedTitleString(FeedbackCategory::other), "Other");
    EXPECT_EQ(feedbackCategory("request"), FeedbackCategory::request);
    EXPECT_EQ(feedbackCategory("Problem"), std::nullopt);
    EXPECT_EQ(feedbackCategory(""), std::nullopt);
}

TEST_F(FeedbackFormModelTest, SendIsPossibleOnlyWithAMessageAndAnOpenChannel)
{
    struct Case {
        const char* name;
        std::string message;
        bool preference;
        bool running;
        bool endpoint;
        bool enabled;
    };
    const std::vector<Case> cases {
        { "blank message", " \n\t ", true, true, true, false },
        { "message with surrounding white space", "  it froze \n", true, true, true, true },
        { "reporting preference off", "it froze", false, true, true, false },
        { "client not running", "it froze", true, false, true, false },
        { "a build without an endpoint", "it froze", true, true, false, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        preferences->set("diagnostics.reportingEnabled", entry.preference);
        clientRunning = entry.running;
        hasEndpoint = entry.endpoint;
        sent.clear();
        auto model = makeModel();
        model->setMessage(entry.message);
        EXPECT_EQ(model->canSubmit(), entry.enabled);
        model->submitFeedback();
        ASSERT_EQ(sent.size(), entry.enabled ? 1u : 0u);
        if (entry.enabled) {
            EXPECT_EQ(sent[0].message, "it froze") << "sent trimmed";
            EXPECT_EQ(sent[0].category, "Problem") << "the title, not the raw value";
        }
    }
}

TEST_F(FeedbackFormModelTest, TheAddressIsTrimmedAndOtherwiseSentAsItIs)
{
    struct Case {
        const char* name;
        std::string email;
        std::optional<std::string> sentEmail;
    };
    const std::vector<Case> cases {
        { "only spaces", "   ", std::nullopt },
        { "surrounding spaces", "  ann@example.org \n", "ann@example.org" },
        { "no address at all", "<b>call me</b> maybe", "<b>call me</b> maybe" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        sent.clear();
        auto model = makeModel();
        model->setMessage("hello");
        model->setEmail(entry.email);
        model->submitFeedback();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].email, entry.sentEmail);
    }
}

TEST_F(FeedbackFormModelTest, TheDetailsCapturedAtOpeningGoWithTheReportOnlyWhileSwitchedOn)
{
    auto model = makeModel();
    model->setMessage("hello");
    model->submitFeedback();
    model->setMessage("again");
    model->setIncludesDiagnostics(false);
    model->submitFeedback();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].diagnostics, diagnostics.summary());
    EXPECT_EQ(sent[1].diagnostics, std::nullopt);
}

TEST_F(FeedbackFormModelTest, ASentReportClearsTheInputAndAFailedOneKeepsIt)
{
    attachmentSizes["shot.png"] = 1000;
    for (const bool answer : { false, true }) {
        SCOPED_TRACE(answer ? "sent" : "not sent");
        sendAnswer = answer;
        auto model = makeModel();
        int refits = 0;
        const Connection counting = model->refitNeeded().connect([&] { ++refits; });
        model->setCategory(FeedbackCategory::request);
        model->setIncludesDiagnostics(false);
        model->setMessage("the export stops");
        model->setEmail("ann@example.org");
        model->attachmentsChosen({ folder / "shot.png" });
        refits = 0;
        model->submitFeedback();
        ASSERT_TRUE(model->statusMessage());
        if (answer) {
            EXPECT_EQ(*model->statusMessage(), (Status { "Thanks, got it.", "checkmark.circle.fill", Style::info }));
            EXPECT_EQ(model->message(), "");
            EXPECT_EQ(model->email(), "");
            EXPECT_TRUE(model->attachments().empty());
            EXPECT_EQ(sent.back().attachments, (std::vector<std::string> { std::string(1000, 'p') }));
        } else {
            EXPECT_EQ(*model->statusMessage(), (Status { "Couldn’t send. Try again.", "exclamationmark.triangle.fill", Style::error }));
            EXPECT_EQ(model->message(), "the export stops");
            EXPECT_EQ(model->email(), "ann@example.org");
            EXPECT_EQ(model->attachments().size(), 1u);
        }
        EXPECT_EQ(model->category(), FeedbackCategory::request);
        EXPECT_FALSE(model->includesDiagnostics());
        EXPECT_GE(refits, 1) << "the status line changes the window's height";
    }
}

TEST_F(FeedbackFormModelTest, OneImageUpToTheLimitIsAttached)
{
    attachmentSizes = { { "exact.png", 3'000'000 }, { "over.png", 3'000'001 }, { "small.png", 10 } };
    struct Case {
        const char* name;
        std::vector<std::vector<std::filesystem::path>> choices;
        std::size_t attached;
        std::optional<std::string> status;
    };
    const std::vector<Case> cases {
        { "exactly at the limit", { { folder / "exact.png" } }, 1, std::nullopt },
        { "one byte over", { { folder / "over.png" } }, 0, "Attachments can be up to 3 MB total." },
        { "a second image", { { folder / "small.png" }, { folder / "small.png" } }, 1, "You can attach one image." },
        { "two at once", { { folder / "small.png", folder / "small.png" } }, 0, "You can attach one image." },
        { "an unreadable file", { { folder / "unreadable" } }, 0, "That image couldn’t be attached." },
        { "a PNG over the limit", { { folder / "huge" } }, 0, "Attachments can be up to 3 MB total." },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto model = makeModel();
        for (const auto& files : entry.choices)
            model->attachmentsChosen(files);
        EXPECT_EQ(model->attachments().size(), entry.attached);
        EXPECT_EQ(model->statusMessage() ? std::optional(model->statusMessage()->text) : std::nullopt, entry.status);
    }

    auto model = makeModel();
    model->attachmentsChosen({ folder / "unreadable" });
    const auto before = model->statusMessage();
    model->attachmentsChosen({});
    EXPECT_EQ(model->statusMessage(), before) << "a cancelled panel changes nothing";
    model->attachmentsChosen({ folder / "small.png" });
    EXPECT_EQ(model->statusMessage(), std::nullopt) << "success clears the status";
    model->removeAttachment(model->attachments().front().id);
    EXPECT_TRUE(model->attachments().empty());
}

TEST_F(FeedbackFormModelTest, TurningReportingOffWhileOpenShowsTheNoticeAndRefits)
{
    auto model = makeModel();
    model->setMessage("hello");
    ASSERT_TRUE(model->canSubmit());
    int refits = 0;
    const Connection counting = model->refitNeeded().connect([&] { ++refits; });
    preferences->set("diagnostics.reportingEnabled", false);
    executor.runUntilIdle();
    EXPECT_FALSE(model->isReportingChannelAvailable());
    EXPECT_FALSE(model->canSubmit());
    EXPECT_EQ(refits, 1);
    EXPECT_EQ(model->reportingChannelNotice(),
        "Sending feedback uses the crash and stability reporting channel. Turn on “Send crash and stability reports” in Settings › Advanced, then "
        "relaunch Kestrovane to send.");

    hasEndpoint = false;
    EXPECT_EQ(makeModel()->reportingChannelNotice(), "This build of Kestrovane has no feedback service. Use Email support instead.");
    supportAddress.reset();
    EXPECT_EQ(makeModel()->reportingChannelNotice(), "This build of Kestrovane has no feedback service.");
}

TEST_F(FeedbackFormModelTest, EmailSupportOpensTheMailOrCopiesTheAddress)
{
    mailto.present = true;
    auto model = makeModel();
    model->emailSupport();
    ASSERT_EQ(mailto.opened.size(), 1u);
    EXPECT_EQ(mailto.opened[0], SupportContact::mailtoURL("help@kestrovane.example", diagnostics.details()));
    EXPECT_EQ(model->statusMessage(), std::nullopt);

    mailto.present = false;
    model->emailSupport();
    EXPECT_EQ(clipboard, (std::vector<std::string> { "help@kestrovane.example" }));
    EXPECT_EQ(*model->statusMessage(),
        (Status { "No mail app found. help@kestrovane.example was copied to your clipboard.", "doc.on.clipboard", Style::info }));
}

}
}
