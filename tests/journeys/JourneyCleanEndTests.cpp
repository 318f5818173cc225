#include "tests/journeys/JourneyDesktop.h"
#include "tests/support/TemporaryDirectory.h"

#include <fstream>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace kestrovane::journeyCleanEndTests {
namespace {

namespace fs = std::filesystem;
using test::ChildEnd;

// What a log holds in front of and after the line looked at: an ordinary run's lines.
constexpr const char* ordinaryLines = "[com.velunor.Kestrovane:MenuBar] info: Recreated menu bar status item (reason: setup, hasButton: false)\n"
                                      "[com.velunor.Kestrovane:Capture] info: The recording was terminated by the user\n";

fs::path logWith(const test::TemporaryDirectory& folder, const std::string& line)
{
    const auto log = folder.path() / "application.log";
    std::ofstream(log) << ordinaryLines << line << "\n" << ordinaryLines;
    return log;
}

// The lines real crashes print into the application's log, each found; an ordinary line, none.
TEST(JourneyCleanEnd, FindsTheLinesTheRuntimeAndEverySanitizerPrintOfACrash)
{
    struct Case {
        const char* line;
        bool crash;
    };
    const std::vector<Case> cases {
        { "pure virtual method called", true },
        { "terminate called after throwing an instance of 'std::runtime_error'", true },
        { "terminate called without an active exception", true },
        { "==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010 at pc 0x55d1 bp 0x7ffc sp 0x7ffc", true },
        { "AddressSanitizer:DEADLYSIGNAL", true },
        { "==4242==ERROR: LeakSanitizer: detected memory leaks", true },
        { "app/editor/EditorView.cpp:120:9: runtime error: member call on address 0x6040 which does not point to an object of type 'QWidget'", true },
        { "==4242==ERROR: UndefinedBehaviorSanitizer: SEGV on unknown address 0x000000000000", true },
        { "UndefinedBehaviorSanitizer:DEADLYSIGNAL", true },
        { "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior app/editor/EditorView.cpp:120:9", true },
        { "[com.velunor.Kestrovane:Capture] info: Virtual camera not found", false },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.line);
        test::TemporaryDirectory folder;
        const auto found = test::crashLinesIn(logWith(folder, row.line));
        EXPECT_EQ(found, row.crash ? std::vector<std::string> { row.line } : std::vector<std::string> {});
    }
}

// The journey's last check fails on every way a run can end other than a clean one.
TEST(JourneyCleanEnd, FailsUnlessTheApplicationExitedWithStatusZeroAndNoCrashInItsLog)
{
    test::TemporaryDirectory folder;
    const auto clean = logWith(folder, "[com.velunor.Kestrovane:App] info: Quitting");
    test::TemporaryDirectory crashedFolder;
    const auto crashed = logWith(crashedFolder, "pure virtual method called");

    test::expectEndedCleanly(ChildEnd { false, 0, 0 }, clean, "20 s after SIGTERM");
    EXPECT_NONFATAL_FAILURE(test::expectEndedCleanly(ChildEnd { true, SIGABRT, 0 }, clean, "20 s after SIGTERM"), "died of signal 6");
    EXPECT_NONFATAL_FAILURE(test::expectEndedCleanly(ChildEnd { false, 0, 1 }, clean, "20 s after SIGTERM"), "end->exitCode");
    EXPECT_NONFATAL_FAILURE(test::expectEndedCleanly(ChildEnd { false, 0, 0 }, crashed, "20 s after SIGTERM"), "pure virtual method called");
    EXPECT_FATAL_FAILURE(test::expectEndedCleanly(std::nullopt, fs::path("/nonexistent/application.log"), "20 s after SIGTERM"),
        "the application still ran 20 s after SIGTERM");
}

}
}
