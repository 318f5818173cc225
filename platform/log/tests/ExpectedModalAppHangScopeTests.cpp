#include "platform/log/ExpectedModalAppHangScope.h"

#include <gtest/gtest.h>

#include <string>

namespace expectedModalAppHangScopeTests {

using namespace kestrovane;

TEST(ExpectedModalAppHangScope, PausesOnTheFirstEntryAndResumesOnTheLastExit)
{
    ExpectedModalAppHangScope scope;
    std::string calls;
    scope.pause = [&] { calls += "P" + std::to_string(scope.depth()); };
    scope.resume = [&] { calls += "R" + std::to_string(scope.depth()); };
    {
        ExpectedModalAppHangScope::Entered outer(scope);
        {
            ExpectedModalAppHangScope::Entered inner(scope);
            EXPECT_EQ(scope.depth(), 2);
        }
        EXPECT_EQ(scope.depth(), 1);
        EXPECT_EQ(calls, "P1");
    }
    EXPECT_EQ(calls, "P1R0");
    // A leave without an entry never goes below zero nor resumes again.
    scope.leave();
    EXPECT_EQ(scope.depth(), 0);
    EXPECT_EQ(calls, "P1R0");
    // Unset hooks do nothing.
    ExpectedModalAppHangScope bare;
    bare.enter();
    bare.leave();
    EXPECT_EQ(bare.depth(), 0);
    EXPECT_EQ(&CrashReporter::expectedModalScope(), &CrashReporter::expectedModalScope());
}

}
