#include "app/storage/drafts/EditDraftWriteSchedule.h"
#include "app/storage/tests/EditDraftTestSupport.h"

#include <gtest/gtest.h>

namespace editDraftWriteScheduleTests {

using namespace kestrovane;
using test::instantAt;

TEST(EditDraftWriteSchedule, DueAtTheEarlierOfQuietPeriodAndLongestDelay)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> changesInMilliseconds;
        std::int64_t askedAtMilliseconds;
        bool due;
    };
    std::vector<Case> cases {
        { "fresh schedule", {}, 1'000'000, false },
        { "single edit, just before the quiet period", { 0 }, 2'900, false },
        { "single edit, exactly at the quiet period", { 0 }, 3'000, true },
        { "edits every 2 s, before 15 s", { 0, 2'000, 4'000, 6'000, 8'000, 10'000, 12'000, 14'000 }, 14'999, false },
        { "edits every 2 s, at 15 s", { 0, 2'000, 4'000, 6'000, 8'000, 10'000, 12'000, 14'000 }, 15'000, true },
        { "notes at t and t + 20 s", { 0, 20'000 }, 20'000, true },
    };
    auto base = instantAt(1'700'000'000);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditDraftWriteSchedule schedule;
        for (auto milliseconds : testCase.changesInMilliseconds)
            schedule.noteChange(base + std::chrono::milliseconds(milliseconds));
        EXPECT_EQ(schedule.isDue(base + std::chrono::milliseconds(testCase.askedAtMilliseconds)), testCase.due);
    }
}

TEST(EditDraftWriteSchedule, KeepsTheFirstChangeAndMovesTheLast)
{
    EditDraftWriteSchedule schedule;
    schedule.noteChange(instantAt(10));
    schedule.noteChange(instantAt(12));
    EXPECT_EQ(schedule.firstPendingChangeAt, instantAt(10));
    EXPECT_EQ(schedule.lastChangeAt, instantAt(12));
    EXPECT_EQ(schedule.deadline(), instantAt(15));
    EXPECT_NE(schedule, EditDraftWriteSchedule {});
}

}
