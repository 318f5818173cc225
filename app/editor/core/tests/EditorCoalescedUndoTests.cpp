#include "app/editor/core/EditorCoalescedUndo.h"
#include "platform/exec/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editorCoalescedUndoTests {

using namespace kestrovane;

namespace {

using Key = EditorSnapshotUndoKey;

std::string keyNames(const std::vector<Key>& keys)
{
    std::string names;
    for (auto key : keys)
        names += std::string(rawValue(key)) + " ";
    return names;
}

// The bursts of groups whose state is one number, with their timers on a manual clock.
struct Bursts {
    ManualClock clock;
    MainExecutor executor { clock };
    Signal<> announced;
    EditorCoalescedUndo<double> undo { &executor, announced };

    void settle(double seconds)
    {
        clock.advance(seconds);
        executor.runUntilIdle();
    }
};

}

// The keys are visited oldest latest-change first; a key pending without a schedule counts as 0, and
// equal numbers keep the fixed order.
TEST(EditorCoalescedUndo, PendingKeysComeInTheOrderOfTheirLatestChange)
{
    struct Case {
        const char* name;
        std::vector<Key> begun;
        std::vector<Key> scheduled;
        std::vector<Key> expected;
    };
    const Case cases[] = {
        { "nothing pending", {}, {}, {} },
        { "fixed order without schedules", { Key::annotationDefaults, Key::audio, Key::style }, {},
            { Key::style, Key::audio, Key::annotationDefaults } },
        { "latest schedule last", { Key::style, Key::cursor, Key::audio }, { Key::cursor, Key::style, Key::audio, Key::cursor },
            { Key::style, Key::audio, Key::cursor } },
        { "unscheduled first", { Key::style, Key::mosaicSettings }, { Key::style }, { Key::mosaicSettings, Key::style } },
        { "scheduled but not begun is not pending", { Key::cursor }, { Key::style, Key::cursor }, { Key::cursor } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Bursts bursts;
        for (auto key : testCase.begun)
            bursts.undo.begin(key, [] { return 0.0; });
        for (auto key : testCase.scheduled)
            bursts.undo.schedule(key, "Change", [] { });

        EXPECT_EQ(keyNames(bursts.undo.pendingInFlushOrder()), keyNames(testCase.expected));
        EXPECT_EQ(bursts.undo.hasPending(), !testCase.expected.empty());
    }
}

// A burst keeps the state from before its first change.
TEST(EditorCoalescedUndo, BeginKeepsTheFirstBeforeSnapshot)
{
    Bursts bursts;
    double cursorScale = 1;
    bursts.undo.begin(Key::cursor, [&] { return cursorScale; });
    cursorScale = 3;
    bursts.undo.begin(Key::cursor, [&] { return cursorScale; });

    ASSERT_NE(bursts.undo.before(Key::cursor), nullptr);
    EXPECT_EQ(*bursts.undo.before(Key::cursor), 1);
}

// Each schedule replaces the timer, the name and the number; only the last timer runs, 0.35 s after
// the last schedule.
TEST(EditorCoalescedUndo, ScheduleRearmsTheTimer)
{
    Bursts bursts;
    int announced = 0;
    const auto connection = bursts.announced.connect([&] { ++announced; });
    std::vector<std::string> fired;
    bursts.undo.begin(Key::style, [] { return 0.0; });
    bursts.undo.schedule(Key::style, "Padding", [&] { fired.push_back("first"); });
    bursts.settle(0.3);
    bursts.undo.schedule(Key::style, "Background", [&] { fired.push_back("second"); });

    EXPECT_EQ(announced, 2);
    EXPECT_EQ(bursts.undo.latestActionName(Key::style), "Background");
    EXPECT_EQ(bursts.undo.latestChangeNumber(Key::style), 2u);
    EXPECT_EQ(bursts.undo.scheduleCount(), 2u);
    bursts.settle(0.33);
    EXPECT_TRUE(fired.empty());
    bursts.settle(0.03);
    EXPECT_EQ(fired, std::vector<std::string> { "second" });
}

TEST(EditorCoalescedUndo, CancelDisarmsButKeepsTheBeforeSnapshot)
{
    Bursts bursts;
    int fired = 0;
    bursts.undo.begin(Key::audio, [] { return 0.0; });
    bursts.undo.schedule(Key::audio, "Volume", [&] { ++fired; });
    bursts.undo.cancelSchedule(Key::audio);
    bursts.settle(1);

    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(bursts.undo.hasPending());
    EXPECT_FALSE(bursts.undo.isArmed(Key::audio));
    EXPECT_FALSE(bursts.undo.latestActionName(Key::audio).has_value());
    EXPECT_FALSE(bursts.undo.latestChangeNumber(Key::audio).has_value());
    // The sequence never goes back, so a later schedule still sorts after earlier ones.
    bursts.undo.schedule(Key::audio, "Volume", [] { });
    EXPECT_EQ(bursts.undo.latestChangeNumber(Key::audio), 2u);
}

}
