#include "services/transcription/contract/TranscriptionCancellation.h"

#include "platform/error/CancellationError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace transcriptionCancellationTests {

using namespace kestrovane;

TEST(TranscriptionCancellationTests, StaysMarkedOnceAnyThreadMarksIt)
{
    TranscriptionCancellation cancellation;
    EXPECT_FALSE(cancellation.isCancelled());
    EXPECT_NO_THROW(cancellation.throwIfCancelled());

    std::atomic<bool> seen = false;
    std::jthread reader([&] {
        while (!cancellation.isCancelled())
            std::this_thread::yield();
        seen = true;
    });
    std::vector<std::jthread> markers;
    for (int index = 0; index < 4; ++index)
        markers.emplace_back([&] { cancellation.markCancelled(); });
    markers.clear();
    reader.join();

    EXPECT_TRUE(seen);
    EXPECT_TRUE(cancellation.isCancelled());
    EXPECT_THROW(cancellation.throwIfCancelled(), CancellationError);
}

}
