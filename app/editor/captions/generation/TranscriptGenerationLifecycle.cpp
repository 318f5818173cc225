#include "app/editor/captions/generation/TranscriptGenerationLifecycle.h"

#include "platform/exec/MainExecutor.h"

#include <utility>

namespace kestrovane {

TranscriptGenerationCompletion::TranscriptGenerationCompletion(Callback callback)
    : m_callback(std::move(callback))
{
}

std::shared_ptr<TranscriptGenerationCompletion> TranscriptGenerationCompletion::make(MainExecutor& executor, Callback callback)
{
    return std::shared_ptr<TranscriptGenerationCompletion>(
        new TranscriptGenerationCompletion(std::move(callback)), [&executor](TranscriptGenerationCompletion* completion) {
            if (executor.isCurrent()) {
                delete completion;
                return;
            }
            // Owned by the task until it runs; a task the executor drops unrun is released there too.
            executor.post([doomed = std::shared_ptr<TranscriptGenerationCompletion>(completion)]() mutable { doomed.reset(); });
        });
}

// The handler is taken out before it runs, so a delivery it causes itself finds nothing to call.
void TranscriptGenerationCompletion::deliver(const TranscriptGenerationOutcome& outcome)
{
    if (m_isFinished)
        return;
    m_isFinished = true;
    auto callback = std::exchange(m_callback, nullptr);
    if (callback)
        callback(outcome);
}

}
