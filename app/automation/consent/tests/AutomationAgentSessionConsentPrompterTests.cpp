#include "app/automation/consent/AutomationAgentSessionConsentPrompter.h"
#include "app/automation/consent/tests/ConsentTestSessions.h"
#include "platform/exec/Clock.h"
#include "platform/text/Localizer.h"

#include <gtest/gtest.h>

namespace kestrovane::automationAgentSessionConsentPrompterTests {
namespace {

using Prompter = AutomationAgentSessionConsentPrompter;
using Prompt = AutomationAgentSessionConsentPrompt;
using Result = AutomationAgentSessionConsentResult;
using Gate = AutomationAgentSessionConsentGate;

constexpr std::uint64_t second = 1'000'000'000;
constexpr std::uint64_t eightHours = 8 * 3600 * second;

struct Presented {
    Prompt prompt;
    Prompter::Completion completion;
    std::vector<bool> finishes;
};

// A presenter that keeps what it was shown, and a clock and uptime that move only when told.
struct AutomationAgentSessionConsentPrompterTest : ::testing::Test {
    ManualClock clock;
    MainExecutor executor { clock };
    std::uint64_t uptime = 5 * second;
    Localizer english;
    std::vector<std::shared_ptr<Presented>> presented;
    // Set to answer inside presentPrompt, before it returns.
    std::optional<Prompt::ModalResponse> answerWhilePresenting;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::unique_ptr<Prompter> prompter = makePrompter();

    std::unique_ptr<Prompter> makePrompter()
    {
        return std::make_unique<Prompter>(60 * second, 1,
            [this](const Prompt& prompt, Prompter::Completion completion) {
                auto shown = std::make_shared<Presented>(Presented { prompt, completion, {} });
                presented.push_back(shown);
                if (answerWhilePresenting)
                    completion(*answerWhilePresenting);
                return Prompter::Presentation { [shown](bool dismiss) { shown->finishes.push_back(dismiss); } };
            },
            Prompter::Services { .mainExecutor = executor, .uptimeNanoseconds = [this] { return uptime; }, .localizer = &english });
    }

    Result request(const AutomationAgentSessionIdentity& session) { return prompter->requestConsent(session, gate); }

    // Moves uptime and the executor's clock together and runs what fell due.
    void advance(std::uint64_t nanoseconds)
    {
        uptime += nanoseconds;
        clock.advance(static_cast<double>(nanoseconds) / 1e9);
        executor.runUntilIdle();
    }
};

TEST_F(AutomationAgentSessionConsentPrompterTest, OnePromptAtATimeAndEveryRequestAnsweredAtOnce)
{
    const auto first = test::agentSession(301, AutomationAgentKind::codex);
    const auto other = test::agentSession(302);
    EXPECT_EQ(request(first), Result::required);
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0]->prompt.messageText, "Allow Codex to control Kestrovane?");
    EXPECT_EQ(request(first), Result::pending);
    EXPECT_EQ(request(other), Result::capacityReached);
    EXPECT_EQ(presented.size(), 1u);

    presented[0]->completion(Prompt::allowResponse);
    EXPECT_EQ(presented[0]->finishes, std::vector<bool> { false });
    EXPECT_EQ(request(first), Result::allowed);
    EXPECT_EQ(request(other), Result::required);
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_EQ(presented[1]->prompt.messageText, "Allow Claude Code to control Kestrovane?");
}

TEST_F(AutomationAgentSessionConsentPrompterTest, AnAnswerHoldsForEightHoursOfUptime)
{
    struct Case {
        std::string name;
        Prompt::ModalResponse response;
        Result result;
    };
    const std::vector<Case> cases = {
        { "allow", Prompt::allowResponse, Result::allowed },
        { "deny", Prompt::denyResponse, Result::denied },
        { "any other response denies", 0, Result::denied },
    };
    std::int32_t pid = 400;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto session = test::agentSession(++pid);
        presented.clear();
        ASSERT_EQ(request(session), Result::required);
        advance(3 * second);
        presented.at(0)->completion(testCase.response);
        const auto answeredAt = uptime;
        advance(eightHours - 1);
        EXPECT_EQ(request(session), testCase.result);
        EXPECT_EQ(presented.size(), 1u);
        // The prompt's time-out was cancelled with the answer: 8 hours passed without it.
        EXPECT_EQ(presented[0]->finishes, std::vector<bool> { false });
        advance(answeredAt + eightHours - uptime);
        EXPECT_EQ(request(session), Result::required);
        EXPECT_EQ(presented.size(), 2u);
        presented[1]->completion(Prompt::denyResponse);
    }
}

TEST_F(AutomationAgentSessionConsentPrompterTest, ARestartedAgentIsAskedAgain)
{
    auto session = test::agentSession();
    ASSERT_EQ(request(session), Result::required);
    presented[0]->completion(Prompt::denyResponse);
    EXPECT_EQ(request(session), Result::denied);
    session.clientStartSeconds += 1;
    EXPECT_EQ(request(session), Result::required);
    EXPECT_EQ(presented.size(), 2u);
}

TEST_F(AutomationAgentSessionConsentPrompterTest, AnUnansweredPromptTimesOutForFiveSeconds)
{
    const auto session = test::agentSession();
    ASSERT_EQ(request(session), Result::required);
    advance(60 * second - 1);
    EXPECT_EQ(request(session), Result::pending);
    EXPECT_TRUE(presented[0]->finishes.empty());
    advance(1);
    EXPECT_EQ(presented[0]->finishes, std::vector<bool> { true });
    EXPECT_EQ(request(session), Result::timedOut);
    // The answer after the time-out comes too late.
    presented[0]->completion(Prompt::allowResponse);
    advance(5 * second - 1);
    EXPECT_EQ(request(session), Result::timedOut);
    EXPECT_EQ(presented[0]->finishes.size(), 1u);
    advance(1);
    EXPECT_EQ(request(session), Result::required);
    EXPECT_EQ(presented.size(), 2u);
}

TEST_F(AutomationAgentSessionConsentPrompterTest, ASecondAnswerDoesNothing)
{
    const auto session = test::agentSession();
    ASSERT_EQ(request(session), Result::required);
    presented[0]->completion(Prompt::denyResponse);
    presented[0]->completion(Prompt::allowResponse);
    EXPECT_EQ(request(session), Result::denied);
    EXPECT_EQ(presented[0]->finishes.size(), 1u);
}

TEST_F(AutomationAgentSessionConsentPrompterTest, RevocationClosesPromptsAndGrantsNothing)
{
    const auto earlier = test::agentSession(501);
    const auto asking = test::agentSession(502);
    ASSERT_EQ(request(earlier), Result::required);
    presented[0]->completion(Prompt::allowResponse);
    ASSERT_EQ(request(asking), Result::required);

    gate->revoke(executor, [this] { prompter->cancelAllPrompts(); });
    // Before the main thread closes the prompt, the session still waits on it.
    EXPECT_EQ(request(asking), Result::pending);
    // An answer clicked in that moment belongs to the old generation.
    presented[1]->completion(Prompt::allowResponse);
    EXPECT_EQ(presented[1]->finishes, std::vector<bool> { false });
    executor.runUntilIdle();
    EXPECT_EQ(request(asking), Result::required);
    EXPECT_EQ(presented.size(), 3u);
    EXPECT_EQ(request(earlier), Result::capacityReached);

    gate->revoke(executor, [this] { prompter->cancelAllPrompts(); });
    executor.runUntilIdle();
    EXPECT_EQ(presented[2]->finishes, std::vector<bool> { true });
    EXPECT_EQ(request(earlier), Result::required);
}

TEST_F(AutomationAgentSessionConsentPrompterTest, APresenterThatAnswersAtOnceLeavesNothingOpen)
{
    const auto session = test::agentSession();
    answerWhilePresenting = Prompt::allowResponse;
    EXPECT_EQ(request(session), Result::required);
    EXPECT_EQ(presented[0]->finishes, std::vector<bool> { false });
    EXPECT_EQ(request(session), Result::allowed);
    // No time-out was started: a minute later nothing has closed the prompt again.
    advance(61 * second);
    EXPECT_EQ(presented[0]->finishes.size(), 1u);
    EXPECT_EQ(request(session), Result::allowed);
}

TEST_F(AutomationAgentSessionConsentPrompterTest, AnswersAndTimeOutsAfterThePrompterIsGoneDoNothing)
{
    ASSERT_EQ(request(test::agentSession()), Result::required);
    const auto completion = presented[0]->completion;
    prompter.reset();
    completion(Prompt::allowResponse);
    advance(61 * second);
    EXPECT_TRUE(presented[0]->finishes.empty());
    prompter = makePrompter();
    EXPECT_EQ(request(test::agentSession()), Result::required);
}

}
}
