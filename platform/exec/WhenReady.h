#pragma once

#include <functional>
#include <future>

namespace kestrovane {

// Runs `then` once `task` is ready: at once on the caller's thread when it already is, else on a thread
// of its own that waits for it. The wait has no time limit, so it never holds a worker of a shared
// pool: waiters on a small machine's pool could otherwise take its every thread while the task they
// wait for needs one of them.
void whenReady(const std::shared_future<void>& task, std::function<void()> then);

}
