#pragma once

#include "platform/exec/MainExecutor.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

namespace kestrovane {

// The waits of an editor's background tasks: each next step runs on the main thread, where it finds
// out afresh whether its editor and its task are still there (resumeEditorTask).
namespace EditorTaskSteps {

// Runs `wake` on the executor once the delay has passed, or on the next turn once the task is asked to
// stop, whichever comes first; once only.
void sleepThen(MainExecutor&, double seconds, std::stop_token, std::function<void()> wake);

// Runs `work` where the editor runs its background work and `then` with its result on the main thread;
// the editor's services name both.
template<typename Result, typename Editor>
void inBackground(Editor& editor, std::function<Result()> work, std::function<void(Result)> then)
{
    auto* executor = editor.services().mainExecutor;
    editor.services().runInBackground([work = std::move(work), then = std::move(then), executor]() mutable {
        auto result = std::make_shared<Result>(work());
        executor->post([then = std::move(then), result] { then(std::move(*result)); });
    });
}

}

}
