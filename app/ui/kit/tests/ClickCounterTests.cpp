#include "app/ui/kit/Utilities/ClickCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrovane::ClickCounterTests {

TEST(ClickCounterTest, PressesCountOnWithinTheIntervalAndDistanceAndStartAgainOtherwise)
{
    struct Press {
        QPointF at;
        std::uint64_t time;
        int count;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
    };
    for (const Case& testCase : std::vector<Case> {
             { "a triple click", { { { 10, 10 }, 1000, 1 }, { { 10, 10 }, 1300, 2 }, { { 11, 9 }, 1600, 3 } } },
             { "just within the interval", { { { 10, 10 }, 1000, 1 }, { { 10, 10 }, 1400, 2 } } },
             { "too late", { { { 10, 10 }, 1000, 1 }, { { 10, 10 }, 1401, 1 } } },
             { "too far", { { { 10, 10 }, 1000, 1 }, { { 15, 10 }, 1100, 1 }, { { 15, 10 }, 1200, 2 } } },
             { "a clock that went back", { { { 10, 10 }, 1000, 1 }, { { 10, 10 }, 900, 1 } } },
         }) {
        SCOPED_TRACE(testCase.name);
        ClickCounter counter(400, 4);
        for (const Press& press : testCase.presses)
            EXPECT_EQ(counter.press(press.at, press.time), press.count);
    }
}

}
