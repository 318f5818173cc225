#include "app/automation/server/AutomationAuthorizationGate.h"

#include <gtest/gtest.h>

namespace automationAuthorizationGateTests {

using namespace kestrovane;
using Gate = AutomationAuthorizationGate;
using TransitionKind = Gate::Transition::Kind;

TEST(AutomationAuthorizationGate, EveryChangeOfTheWantedStateStartsAGenerationAndRepeatsChangeNothing)
{
    struct Step {
        bool enabled;
        Gate::Transition expected;
    };
    const std::vector<Step> steps = {
        { false, { TransitionKind::unchanged, 0 } },
        { true, { TransitionKind::becameEnabled, 1 } },
        { true, { TransitionKind::unchanged, 0 } },
        { false, { TransitionKind::becameDisabled, 0 } },
        { false, { TransitionKind::unchanged, 0 } },
        { true, { TransitionKind::becameEnabled, 3 } },
    };
    Gate gate;
    for (std::size_t index = 0; index < steps.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(gate.requestEnabled(steps[index].enabled), steps[index].expected);
    }
}

TEST(AutomationAuthorizationGate, OnlyAnActivatedCurrentGenerationLendsLeasesAndAnyChangeMakesThemStale)
{
    Gate gate;
    EXPECT_FALSE(gate.activate(0));
    EXPECT_FALSE(gate.isSetupCurrent(0));

    auto first = gate.requestEnabled(true).generation;
    EXPECT_TRUE(gate.isSetupCurrent(first));
    // Wanted but not yet listening: nothing may be accepted.
    EXPECT_EQ(gate.currentLease(), std::nullopt);
    EXPECT_FALSE(gate.isCurrent({ first }));
    EXPECT_FALSE(gate.activate(first + 1));
    ASSERT_TRUE(gate.activate(first));
    EXPECT_EQ(gate.currentLease(), Gate::Lease { first });
    EXPECT_TRUE(gate.isCurrent({ first }));

    gate.requestEnabled(false);
    EXPECT_EQ(gate.currentLease(), std::nullopt);
    EXPECT_FALSE(gate.isCurrent({ first }));
    EXPECT_FALSE(gate.isSetupCurrent(first));
    EXPECT_FALSE(gate.activate(first));

    auto second = gate.requestEnabled(true).generation;
    EXPECT_NE(second, first);
    // An older set-up finishing late activates nothing.
    EXPECT_FALSE(gate.activate(first));
    EXPECT_FALSE(gate.isSetupCurrent(first));
    EXPECT_EQ(gate.currentLease(), std::nullopt);
    ASSERT_TRUE(gate.activate(second));
    EXPECT_FALSE(gate.isCurrent({ first }));
    EXPECT_TRUE(gate.isCurrent({ second }));
}

}
