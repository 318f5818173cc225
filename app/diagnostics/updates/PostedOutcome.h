#pragma once

#include "platform/exec/MainExecutor.h"

#include <functional>
#include <memory>
#include <utility>

namespace kestrovane {

// Hands a transfer's outcome to its completion on the main executor, once, unless the owner emptied
// the completion (cancelled) or dropped it first.
template<typename Outcome>
void postOutcomeOnce(MainExecutor::Poster& poster, std::weak_ptr<std::function<void(Outcome)>> completion, Outcome outcome)
{
    poster.post([completion = std::move(completion), outcome = std::move(outcome)]() mutable {
        auto target = completion.lock();
        if (target && *target)
            std::exchange(*target, nullptr)(std::move(outcome));
    });
}

}
