#include "mcp-tool/kit/KestrovaneTerminationSignalHandler.h"
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace kestrovane::mcp::kestrovaneTerminationSignalHandlerTests {
namespace {

using kestrovane::test::runInChild;

// Each case runs in a forked process of its own, single-threaded until the handler starts, as the
// program is when it blocks the signals.
TEST(KestrovaneTerminationSignalHandler, TheFirstSignalCancelsTheRunAndASecondExitsAtOnceWith128PlusItsNumber)
{
    struct Case {
        const char* name;
        int first;
        int second;
        int expectedStatus;
    };
    const Case cases[] = {
        { "SIGTERM then SIGINT", SIGTERM, SIGINT, 130 },
        { "SIGINT then SIGTERM", SIGINT, SIGTERM, 143 },
        { "SIGINT twice", SIGINT, SIGINT, 130 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto end = runInChild([&] {
            KestrovaneTerminationSignalHandler::blockTerminationSignals();
            std::promise<void> cancelled;
            int cancels = 0;
            KestrovaneTerminationSignalHandler handler([&] {
                if (++cancels == 1)
                    cancelled.set_value();
            });
            handler.start();
            handler.start();
            ::kill(::getpid(), c.first);
            cancelled.get_future().get();
            ::kill(::getpid(), c.second);
            // The handler's thread ends the process; this one only waits.
            for (;;)
                ::pause();
        });
        EXPECT_FALSE(end.killed);
        EXPECT_EQ(end.exitCode, c.expectedStatus);
    }
}

TEST(KestrovaneTerminationSignalHandler, AfterStopSignalsChangeNothingAndStopBeforeStartDoesNothing)
{
    const auto end = runInChild([] {
        KestrovaneTerminationSignalHandler::blockTerminationSignals();
        KestrovaneTerminationSignalHandler handler([] { throw std::logic_error("cancelled after stop"); },
            [](int) { ::_exit(99); });
        handler.stop();
        handler.start();
        handler.stop();
        ::kill(::getpid(), SIGTERM);
        ::kill(::getpid(), SIGINT);
        sigset_t pending;
        ::sigpending(&pending);
        if (::sigismember(&pending, SIGTERM) != 1 || ::sigismember(&pending, SIGINT) != 1)
            throw std::logic_error("the signals did not stay pending");
    });
    EXPECT_TRUE(end.finished()) << "exit code " << end.exitCode << ", signal " << end.signal;
}

}
}
