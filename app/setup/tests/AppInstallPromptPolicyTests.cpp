#include "app/setup/AppInstallPromptPolicy.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace appInstallPromptPolicyTests {

using namespace kestrovane;

namespace {

using Policy = AppInstallPromptPolicy;
using Classification = AppInstallLocation::Classification;
using Effects = std::vector<Policy::Effect>;

const Uuid t1 = Uuid::random();
const Uuid t2 = Uuid::random();

// One operation on the policy and what it must answer.
struct Step {
    std::string name;
    std::function<Effects(Policy&)> operation;
    Effects expected;
};

Step onboarding(const Uuid& token, Policy::OnboardingRequest expected, const std::string& name = "requestOnboarding")
{
    return { name,
        [token, expected](Policy& policy) {
            EXPECT_EQ(policy.requestOnboarding(token), expected);
            return Effects {};
        },
        {} };
}

Step classified(Classification classification, const Uuid& token, Effects expected)
{
    return { "classified", [=](Policy& policy) { return policy.classified(classification, token); }, std::move(expected) };
}

Step presented(const Uuid& token, Effects expected)
{
    return { "markPresented", [=](Policy& policy) { return policy.markPresented(token); }, std::move(expected) };
}

void run(Policy policy, const std::vector<Step>& steps, const std::function<void(const Policy&)>& check = {})
{
    for (std::size_t index = 0; index < steps.size(); ++index) {
        SCOPED_TRACE(std::to_string(index) + ": " + steps[index].name);
        EXPECT_EQ(steps[index].operation(policy), steps[index].expected);
    }
    if (check)
        check(policy);
}

TEST(AppInstallPromptPolicy, ADiskImageDefersOnboardingPromptsAndPersistsOnce)
{
    run(Policy {},
        {
            onboarding(t1, Policy::Deferred { { Policy::ClassifyEffect { t1 } } }),
            onboarding(t2, Policy::Deferred {}, "a second request waits too"),
            classified(Classification::diskImage, t1, { Policy::PresentEffect { t1, Policy::PromptReason::diskImage } }),
            presented(t2, {}),
            presented(t1, { Policy::PersistShownEffect {} }),
            presented(t1, {}),
            classified(Classification::installed, t1, {}),
        },
        [](const Policy& policy) {
            EXPECT_EQ(policy.phase, Policy::Phase(Policy::Presenting { t1 }));
            EXPECT_TRUE(policy.hasShown);
            EXPECT_TRUE(policy.onboardingPending);
        });
}

TEST(AppInstallPromptPolicy, ClassificationsReleaseOrPrompt)
{
    struct Case {
        Classification classification;
        bool onboardingWaits;
        Effects expected;
        Policy::Phase phase;
    };
    const std::vector<Case> cases = {
        { Classification::translocated, true, { Policy::PresentEffect { t1, Policy::PromptReason::translocation } }, Policy::Presenting { t1 } },
        { Classification::installed, true, { Policy::ResumeOnboardingEffect {} }, Policy::Released {} },
        { Classification::installed, false, {}, Policy::Released {} },
        { Classification::otherLocation, true, { Policy::ResumeOnboardingEffect {} }, Policy::Released {} },
        { Classification::externalVolume, false, {}, Policy::Released {} },
        { Classification::unknown, true, { Policy::ResumeOnboardingEffect {} }, Policy::Released {} },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(test.classification)) + (test.onboardingWaits ? " waiting" : ""));
        Policy policy;
        policy.phase = Policy::Classifying { t1 };
        policy.onboardingPending = test.onboardingWaits;
        EXPECT_EQ(policy.classified(test.classification, t1), test.expected);
        EXPECT_EQ(policy.phase, test.phase);
        EXPECT_FALSE(policy.onboardingPending && test.phase == Policy::Phase(Policy::Released {}));
    }
}

TEST(AppInstallPromptPolicy, StaleTokensAndAReleasedPolicyChangeNothing)
{
    Policy classifying;
    classifying.phase = Policy::Classifying { t1 };
    classifying.onboardingPending = true;
    Policy released;
    released.phase = Policy::Released {};
    for (const auto& [name, start] : { std::pair { "stale token", classifying }, std::pair { "released", released } }) {
        SCOPED_TRACE(name);
        Policy policy = start;
        EXPECT_EQ(policy.classified(Classification::diskImage, t2), Effects {});
        EXPECT_EQ(policy.markPresented(t2), Effects {});
        EXPECT_EQ(policy, start);
    }
    EXPECT_EQ(released.requestOnboarding(t1), Policy::OnboardingRequest(Policy::Proceed {}));
}

TEST(AppInstallPromptPolicy, APromptAlreadyShownProceedsAtOnce)
{
    Policy policy { .hasShown = true };
    EXPECT_EQ(policy.requestOnboarding(t1), Policy::OnboardingRequest(Policy::Proceed {}));
    EXPECT_EQ(policy.phase, Policy::Phase(Policy::Released {}));
    EXPECT_FALSE(policy.onboardingPending);
}

TEST(AppInstallPromptPolicy, ManualUpdatesHandOutOneTokenAtATime)
{
    Policy policy;
    auto first = policy.beginManualUpdate();
    EXPECT_EQ(first, Policy::ManualUpdateToken { 1 });
    EXPECT_FALSE(policy.beginManualUpdate());
    EXPECT_EQ(policy.finishManualUpdate({ 7 }, Policy::UpdateFailure::runningFromDiskImage, t1), Effects {});
    EXPECT_EQ(policy.activeManualUpdate, first);
    EXPECT_EQ(policy.finishManualUpdate(*first, std::nullopt, t1), Effects {});
    EXPECT_EQ(policy.finishManualUpdate(*first, Policy::UpdateFailure::runningFromDiskImage, t1), Effects {});

    auto second = policy.beginManualUpdate();
    EXPECT_EQ(second, Policy::ManualUpdateToken { 2 });
    policy.phase = Policy::Released {};
    EXPECT_EQ(policy.finishManualUpdate(*second, Policy::UpdateFailure::runningTranslocated, t1), (Effects { Policy::ClassifyEffect { t1 } }));
    EXPECT_EQ(policy.phase, Policy::Phase(Policy::Classifying { t1 }));

    // While the launch prompt is up, a failing cycle asks for nothing.
    auto third = policy.beginManualUpdate();
    policy.phase = Policy::Presenting { t1 };
    EXPECT_EQ(policy.finishManualUpdate(*third, Policy::UpdateFailure::runningFromDiskImage, t2), Effects {});
    EXPECT_EQ(policy.phase, Policy::Phase(Policy::Presenting { t1 }));
    EXPECT_FALSE(policy.activeManualUpdate);
}

TEST(AppInstallPromptPolicy, TheLastSequenceIsNeverHandedOut)
{
    Policy policy { .nextManualSequence = std::numeric_limits<std::uint64_t>::max() - 1 };
    auto last = policy.beginManualUpdate();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->sequence, std::numeric_limits<std::uint64_t>::max());
    policy.finishManualUpdate(*last, std::nullopt, t1);
    const Policy exhausted = policy;
    EXPECT_FALSE(policy.beginManualUpdate());
    EXPECT_EQ(policy, exhausted);
}

}

}
