#include "platform/exec/ConcurrentSync.h"

#include "platform/exec/ForkJoinPool.h"

#include <exception>
#include <unistd.h>
#include <vector>

namespace kestrovane::ConcurrentSync {

namespace {

// Flushes spend their time waiting on the disk, not on a processor, so there are more threads than
// processors may need: each holds one flush in flight. Never destroyed: a save may still be flushing
// on another thread while the process exits. Nothing in a child forked after they were made: the
// child has none of their threads, and flushes one after another.
ForkJoinPool* flushers()
{
    static const pid_t owner = ::getpid();
    static ForkJoinPool* pool = new ForkJoinPool(8, "flush");
    return ::getpid() == owner ? pool : nullptr;
}

}

void syncAll(FileSystem& fileSystem, std::span<const int> descriptors)
{
    ForkJoinPool* pool = descriptors.size() > 1 && fileSystem.allowsOverlappingSyncs() ? flushers() : nullptr;
    if (!pool) {
        for (int descriptor : descriptors)
            fileSystem.sync(descriptor);
        return;
    }
    // Every flush runs to its end, whatever the others do, so the error reported does not depend on
    // which thread came first.
    std::vector<std::exception_ptr> failures(descriptors.size());
    pool->run(static_cast<int>(descriptors.size()), [&](int index, unsigned) {
        try {
            fileSystem.sync(descriptors[static_cast<std::size_t>(index)]);
        } catch (...) {
            failures[static_cast<std::size_t>(index)] = std::current_exception();
        }
    });
    for (const auto& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

}
