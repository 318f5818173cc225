#pragma once

#include "platform/exec/WorkerPool.h"

#include <exception>
#include <functional>

namespace kestrovane {

// A long loop on a worker pool, a slice of iterations per job: after every `iterationsPerSlice`
// iterations the rest of the loop goes to the back of the pool's queue as a new job, so the work
// waiting for the pool gets its turn and a small pool is never held by one loop. Never waits on
// another job. The body returns whether another iteration follows; `finished` is called once, on a
// pool thread, with the body's exception when it threw.
namespace SlicedLoop {

void run(WorkerPool&, int iterationsPerSlice, std::function<bool()> body, std::function<void(std::exception_ptr)> finished);

}

}
