#pragma once

// The state's hand-off to its worker pool, for the parts of the state that run work in the background.
#include "app/state/AppState.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <memory>

namespace kestrovane {

template<typename Result>
void AppState::inBackground(std::function<Result()> work, std::function<void(AppState&, Result)> then)
{
    std::weak_ptr<AppState> weak = weak_from_this();
    MainExecutor& mainExecutor = m_environment.mainExecutor;
    m_environment.workers.submit([work = std::move(work), then = std::move(then), weak, &mainExecutor] {
        auto result = std::make_shared<Result>(work());
        mainExecutor.post([weak, then, result] {
            if (auto state = weak.lock())
                then(*state, std::move(*result));
        });
    });
}

}
