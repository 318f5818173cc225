#include "app/editor/captions/generation/TranscriptionPreparationGate.h"

#include "app/editor/captions/generation/TranscriptionStartError.h"
#include "platform/error/CancellationError.h"

#include <exception>
#include <utility>

namespace kestrovane {

std::shared_ptr<TranscriptionPreparationGate> TranscriptionPreparationGate::make(MainExecutor& executor, RunInBackground runInBackground)
{
    return std::make_shared<TranscriptionPreparationGate>(Passkey {}, executor, std::move(runInBackground));
}

TranscriptionPreparationGate::TranscriptionPreparationGate(Passkey, MainExecutor& executor, RunInBackground runInBackground)
    : m_executor(executor)
    , m_runInBackground(std::move(runInBackground))
{
}

void TranscriptionPreparationGate::run(double timeout, Load load, std::stop_token cancellation, Continuation continuation)
{
    if (cancellation.stop_requested()) {
        continuation(std::make_exception_ptr(CancellationError()));
        return;
    }
    const std::weak_ptr<TranscriptionPreparationGate> weakGate = weak_from_this();
    // The request may come from any thread; the gate is touched only on the main thread, and the posted
    // task keeps it until it has run.
    m_cancellationHandler.emplace(cancellation, std::function<void()>([weakGate, executor = &m_executor] {
        if (auto gate = weakGate.lock())
            executor->post([gate] { gate->finish(std::make_exception_ptr(CancellationError())); });
    }));
    // Nothing can have finished the gate yet: the handler only posts, and the post runs after this call.
    m_continuation = std::move(continuation);
    m_worker.emplace();
    loadTranscriptionAudioTracksInBackground(m_executor, m_runInBackground, std::move(load), m_worker->get_token(),
        [weakGate](TranscriptionAudioTracksOutcome outcome) {
            if (auto gate = weakGate.lock())
                gate->finish(std::move(outcome));
        });
    m_timer = m_executor.postAfter(timeout, [weakGate] {
        if (auto gate = weakGate.lock())
            gate->finish(std::make_exception_ptr(TranscriptionStartError(TranscriptionStartError::Kind::notReady)));
    });
}

// Called with the gate held by the caller, so the continuation may drop the last other reference.
void TranscriptionPreparationGate::finish(TranscriptionAudioTracksOutcome outcome)
{
    if (m_finished)
        return;
    m_finished = true;
    // Cooperative: a loader still running stops at its next check, and its late outcome is ignored above.
    if (m_worker)
        m_worker->request_stop();
    if (m_timer)
        m_timer->cancel();
    m_worker.reset();
    m_timer.reset();
    m_cancellationHandler.reset();
    if (auto continuation = std::exchange(m_continuation, nullptr))
        continuation(std::move(outcome));
}

}
