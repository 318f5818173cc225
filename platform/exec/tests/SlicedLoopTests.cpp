#include "platform/exec/SlicedLoop.h"

#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrovane::slicedLoopTests {
namespace {

TEST(SlicedLoopTest, GivesTheOnlyThreadBackAfterEverySliceAndEndsOnce)
{
    struct Case {
        const char* name;
        int iterations;
        int slice;
        int throwAt;
        // Digits are iterations, "x" a job submitted during the first one, "." the end, "!" a failure.
        std::string expected;
    };
    const std::vector<Case> cases {
        { "several slices", 10, 4, -1, "0123x456789." },
        { "one short slice", 3, 4, -1, "012.x" },
        { "a slice of one", 3, 1, -1, "0x12." },
        { "a body that throws", 10, 4, 5, "0123x45!" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        WorkerPool pool(1);
        std::string events;
        int index = 0;
        std::promise<void> ended;
        SlicedLoop::run(
            pool, test.slice,
            [&] {
                events += std::to_string(index);
                if (index == 0)
                    pool.submit([&] { events += "x"; });
                if (index == test.throwAt)
                    throw std::runtime_error("failed");
                return ++index < test.iterations;
            },
            [&](std::exception_ptr failure) {
                events += failure ? "!" : ".";
                ended.set_value();
            });
        ASSERT_EQ(ended.get_future().wait_for(test::patience), std::future_status::ready);
        std::promise<void> drained;
        pool.submit([&] { drained.set_value(); });
        ASSERT_EQ(drained.get_future().wait_for(test::patience), std::future_status::ready);
        EXPECT_EQ(events, test.expected);
    }
}

}
}
