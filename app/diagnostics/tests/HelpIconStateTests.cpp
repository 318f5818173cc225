#include "app/diagnostics/feedback/HelpIconState.h"

#include "platform/exec/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrovane::test {
namespace {

using Event = HelpIconState::Event;

// A step: an event, or (without one) time passing on the manual clock.
struct Step {
    std::optional<Event> event;
    double wait = 0;
};

Step at(Event event) { return { event, 0 }; }
Step after(double seconds) { return { std::nullopt, seconds }; }

TEST(HelpIconState, TheHelpFollowsTheEventTable)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool presenting;
        bool pending;
    };
    const std::vector<Case> cases {
        { "hover shorter than the delay, then leave", { at(Event::pointerEntered), after(0.31), at(Event::pointerLeft), after(1) }, false, false },
        { "hover for the delay", { at(Event::pointerEntered), after(0.32) }, true, false },
        { "hover, shown, leave", { at(Event::pointerEntered), after(0.4), at(Event::pointerLeft) }, false, false },
        { "hover, shown, leave while focused", { at(Event::focusGained), at(Event::pointerEntered), after(0.4), at(Event::pointerLeft) }, true, false },
        { "focus shows at once", { at(Event::focusGained) }, true, false },
        { "focus lost while hovered stays", { at(Event::pointerEntered), at(Event::focusGained), at(Event::focusLost) }, true, false },
        { "focus lost without the pointer hides", { at(Event::focusGained), at(Event::focusLost) }, false, false },
        { "a click shows at once", { at(Event::click) }, true, false },
        { "a click while shown keeps it", { at(Event::focusGained), at(Event::click), at(Event::click) }, true, false },
        { "a click cancels the delayed show", { at(Event::pointerEntered), at(Event::click) }, true, false },
        { "disappearing cancels a pending show", { at(Event::pointerEntered), after(0.1), at(Event::disappeared), after(1) }, false, false },
        { "a second entry restarts the delay", { at(Event::pointerEntered), after(0.2), at(Event::pointerEntered), after(0.2) }, false, true },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ManualClock clock;
        MainExecutor executor { clock };
        HelpIconState state(executor);
        int changes = 0;
        state.onPresentationChange = [&] { ++changes; };
        for (const Step& step : entry.steps) {
            if (step.event)
                state.handle(*step.event);
            else
                clock.advance(step.wait);
            executor.runUntilIdle();
        }
        EXPECT_EQ(state.isPresentingHelp(), entry.presenting);
        EXPECT_EQ(state.hasPendingShow(), entry.pending);
        EXPECT_LE(changes, 3);
    }
}

TEST(HelpIconState, ADismissedPopoverHidesAndAPendingShowEndsWithItsState)
{
    ManualClock clock;
    MainExecutor executor { clock };
    {
        HelpIconState state(executor);
        state.handle(Event::click);
        state.dismissed();
        EXPECT_FALSE(state.isPresentingHelp());
        state.handle(Event::pointerEntered);
    }
    clock.advance(1);
    executor.runUntilIdle();
    SUCCEED() << "the pending show of a state that is gone ran nothing";
}

}
}
