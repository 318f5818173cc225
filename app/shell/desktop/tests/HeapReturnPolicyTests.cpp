#include "app/shell/desktop/HeapReturnPolicy.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <stdexcept>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KV_OTHER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_OTHER_ALLOCATOR 1
#endif

namespace heapReturnPolicyTests {

using namespace kestrovane;

// Without the policy the second picture comes out of an arena, which keeps it after it is freed: the
// first one freed raised the threshold for a mapping of its own to its size.
TEST(HeapReturnPolicy, EveryPictureSizedBlockHasAMappingOfItsOwnAndGivesItBackWhenFreed)
{
#ifdef KV_OTHER_ALLOCATOR
    GTEST_SKIP() << "the sanitizers' allocator serves this program, not glibc's";
#else
    // In a child: the thresholds are the whole process's.
    auto end = test::runInChild([] {
        if (!HeapReturnPolicy::apply())
            throw std::runtime_error("the allocator refused the thresholds");
        constexpr std::size_t picture = 1920 * 1080 * 4;
        for (int round = 0; round < 3; ++round) {
            const auto mappedBefore = ::mallinfo2().hblkhd;
            auto* block = static_cast<char*>(std::malloc(picture));
            if (!block)
                throw std::runtime_error("no memory");
            std::memset(block, round, picture);
            // Kept from the compiler, which may drop a block that nothing reads.
            asm volatile("" : : "r"(block) : "memory");
            const auto mappedWhileHeld = ::mallinfo2().hblkhd;
            std::free(block);
            if (mappedWhileHeld < mappedBefore + picture || ::mallinfo2().hblkhd != mappedBefore)
                throw std::runtime_error("a picture was served from an arena");
        }
    });
    EXPECT_TRUE(end.finished()) << "exit code " << end.exitCode << ", signal " << end.signal;
#endif
}

}
