#include "app/shell/TerminationController.h"

#include "tests/support/ChildProcess.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace kestrovane::terminationControllerTests {
namespace {

using Reply = AppDelegate::TerminateReply;
using Manner = AppDelegate::TerminationManner;

struct Door {
    int argc = 1;
    char name[20] = "termination-tests";
    char* argv[1] = { name };
    QApplication application { argc, argv };
    int asked = 0;
    int cleanUps = 0;
    Reply answer = Reply::cancel;
    AppDelegate::TerminationReply reply;
    std::vector<Manner> manners;
    TerminationController controller {
        [this](AppDelegate::TerminationReply later, Manner manner) {
            ++asked;
            manners.push_back(manner);
            reply = std::move(later);
            // A request that stays leaves nothing to wait for: the test's loop ends on the next turn.
            if (answer == Reply::cancel)
                QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            return answer;
        },
        [this] { ++cleanUps; }
    };

    // Runs the event loop until it is left, or gives up after the real seconds given.
    bool loopLeft(double seconds)
    {
        bool timedOut = false;
        QTimer::singleShot(static_cast<int>(seconds * 1000), [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        QApplication::exec();
        return !timedOut;
    }
};

TEST(TerminationController, ASignalIsOneQuitRequestAndOnlyAnAnswerToQuitLeavesTheLoop)
{
    struct Case {
        const char* name;
        int signalNumber;
        Reply answer;
        bool quits;
    };
    const Case cases[] = {
        { "SIGTERM, stay", SIGTERM, Reply::cancel, false },
        { "SIGHUP, quit now", SIGHUP, Reply::now, true },
        { "SIGINT, quit now", SIGINT, Reply::now, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Door door;
        door.answer = testCase.answer;
        ASSERT_TRUE(door.controller.handleTerminationSignals());
        QTimer::singleShot(0, [&] { ::kill(::getpid(), testCase.signalNumber); });
        EXPECT_EQ(door.loopLeft(10), true);
        EXPECT_EQ(door.asked, 1);
        // Whoever sent the signal waits for the end: no one is there to answer a question.
        EXPECT_EQ(door.manners, std::vector<Manner> { Manner::unattended });
        EXPECT_EQ(door.cleanUps, testCase.quits ? 1 : 0);
    }
}

// A window that will not close, as the agent consent panel and an alert that must be answered are.
class StayingWindow final : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST(TerminationController, AQuitDecidedEndsTheLoopEvenWithAWindowThatWillNotClose)
{
    Door door;
    door.answer = Reply::now;
    StayingWindow window;
    window.show();
    ASSERT_TRUE(door.controller.handleTerminationSignals());
    QTimer::singleShot(0, [&] { ::kill(::getpid(), SIGTERM); });
    EXPECT_TRUE(door.loopLeft(10));
    EXPECT_EQ(door.cleanUps, 1);
}

// Once the quit is decided, a further signal ends the process at once: here the clean-up is held by
// something that never returns, as a wait on a stuck peer or child would.
TEST(TerminationController, ASignalAfterTheQuitWasDecidedEndsAProcessThatIsStillHeld)
{
    const auto end = test::runInChild([] {
        int argc = 1;
        char name[] = "termination-tests";
        char* argv[] = { name, nullptr };
        QApplication application(argc, argv);
        TerminationController controller([](AppDelegate::TerminationReply, Manner) { return Reply::now; },
            [] {
                ::kill(::getpid(), SIGTERM);
                // A guard, should the signal not end the process: far longer than it needs.
                for (int tenth = 0; tenth < 600; ++tenth)
                    ::usleep(100'000);
                ::_exit(3);
            });
        if (!controller.handleTerminationSignals())
            ::_exit(2);
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
        QApplication::exec();
        ::_exit(4);
    });
    EXPECT_TRUE(end.killed);
    EXPECT_EQ(end.signal, SIGTERM);
}

// A signal the event loop does not take up in time, the main thread being held by long work, ends the
// process as an unhandled one would; one taken up in time leaves the quit to its answer, however long
// that answer takes.
TEST(TerminationController, ASignalTheBusyMainThreadCannotTakeUpEndsTheProcessWithinTheLimit)
{
    const auto busy = test::runInChild([] {
        int argc = 1;
        char name[] = "termination-tests";
        char* argv[] = { name, nullptr };
        QApplication application(argc, argv);
        TerminationController controller([](AppDelegate::TerminationReply, Manner) { return Reply::cancel; }, [] { });
        if (!controller.handleTerminationSignals(0.3))
            ::_exit(2);
        QTimer::singleShot(0, [] {
            ::kill(::getpid(), SIGTERM);
            // Long work on the main thread: far longer than the limit.
            for (int tenth = 0; tenth < 600; ++tenth)
                ::usleep(100'000);
            ::_exit(3);
        });
        QApplication::exec();
        ::_exit(4);
    });
    EXPECT_TRUE(busy.killed);
    EXPECT_EQ(busy.signal, SIGTERM);

    // Two signals close together, taken up at once, and a later answer given well past the limit.
    const auto answered = test::runInChild([] {
        int argc = 1;
        char name[] = "termination-tests";
        char* argv[] = { name, nullptr };
        QApplication application(argc, argv);
        int asked = 0;
        TerminationController controller(
            [&asked](AppDelegate::TerminationReply reply, Manner) {
                if (++asked == 1)
                    QTimer::singleShot(1000, [reply = std::move(reply)] { reply(true); });
                return Reply::later;
            },
            [] { });
        if (!controller.handleTerminationSignals(0.3))
            ::_exit(2);
        QTimer::singleShot(0, [] {
            ::kill(::getpid(), SIGTERM);
            ::kill(::getpid(), SIGTERM);
        });
        QApplication::exec();
        ::_exit(asked >= 1 ? 0 : 5);
    });
    EXPECT_TRUE(answered.finished()) << "killed " << answered.killed << " signal " << answered.signal << " exit " << answered.exitCode;
}

TEST(TerminationController, ALaterAnswerTakesExactlyOneReply)
{
    for (bool quits : { false, true }) {
        SCOPED_TRACE(quits ? "then quit" : "then stay");
        Door door;
        door.answer = Reply::later;
        EXPECT_TRUE(door.controller.terminate());
        EXPECT_EQ(door.cleanUps, 0);
        auto reply = door.reply;
        reply(quits);
        reply(!quits);
        EXPECT_EQ(door.cleanUps, quits ? 1 : 0);
        door.answer = Reply::cancel;
        EXPECT_EQ(door.controller.terminate(), quits);
        QCoreApplication::processEvents();
        EXPECT_EQ(door.asked, quits ? 1 : 2);
        EXPECT_EQ(door.manners.front(), Manner::interactive) << "the menus' Quit asks a person";
    }
}

}
}
