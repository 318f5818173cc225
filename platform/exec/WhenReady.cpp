#include "platform/exec/WhenReady.h"

#include <chrono>
#include <thread>

namespace kestrovane {

void whenReady(const std::shared_future<void>& task, std::function<void()> then)
{
    if (!task.valid() || task.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        then();
        return;
    }
    std::thread([task, then = std::move(then)] {
        task.wait();
        then();
    }).detach();
}

}
