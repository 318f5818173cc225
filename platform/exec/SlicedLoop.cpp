#include "platform/exec/SlicedLoop.h"

#include <algorithm>
#include <memory>

namespace kestrovane {

namespace {

struct Loop {
    WorkerPool& pool;
    int iterationsPerSlice;
    std::function<bool()> body;
    std::function<void(std::exception_ptr)> finished;
};

void runSlice(const std::shared_ptr<Loop>& loop)
{
    for (int iteration = 0; iteration < loop->iterationsPerSlice; ++iteration) {
        bool more = false;
        try {
            more = loop->body();
        } catch (...) {
            loop->finished(std::current_exception());
            return;
        }
        if (!more) {
            loop->finished(nullptr);
            return;
        }
    }
    loop->pool.submit([loop] { runSlice(loop); });
}

}

void SlicedLoop::run(WorkerPool& pool, int iterationsPerSlice, std::function<bool()> body, std::function<void(std::exception_ptr)> finished)
{
    auto loop = std::make_shared<Loop>(Loop { pool, std::max(1, iterationsPerSlice), std::move(body), std::move(finished) });
    pool.submit([loop] { runSlice(loop); });
}

}
