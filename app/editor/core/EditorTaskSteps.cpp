#include "app/editor/core/EditorTaskSteps.h"

#include <optional>

namespace kestrovane::EditorTaskSteps {

void sleepThen(MainExecutor& executor, double seconds, std::stop_token stop, std::function<void()> wake)
{
    struct Sleep {
        std::function<void()> wake;
        MainExecutor::Scheduled timer;
        std::optional<std::stop_callback<std::function<void()>>> onStop;
        bool woke = false;

        void fire()
        {
            if (woke)
                return;
            woke = true;
            timer.cancel();
            auto run = std::move(wake);
            run();
        }
    };
    auto sleep = std::make_shared<Sleep>();
    sleep->wake = std::move(wake);
    sleep->timer = executor.postAfter(seconds, [sleep] { sleep->fire(); });
    sleep->onStop.emplace(stop, std::function<void()>([weakSleep = std::weak_ptr(sleep), &executor] {
        if (auto asleep = weakSleep.lock())
            executor.post([asleep] { asleep->fire(); });
    }));
}

}
