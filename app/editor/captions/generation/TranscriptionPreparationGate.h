#pragma once

#include "app/editor/captions/generation/TranscriptionAudioTrackLoader.h"
#include "platform/exec/MainExecutor.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace kestrovane {

// Waits for one load of caption sources under a time-out. Three events can end the wait, the loader's
// outcome, the time-out (TranscriptionStartError::notReady) and the caller's cancellation
// (CancellationError), and only the first counts: the others are stopped, and what they deliver later
// is ignored. Main thread only; one gate serves one run.
//
// The loader runs on a worker and the timer on the executor; both refer to the gate weakly, so neither
// keeps it alive. The one who runs it does, through its continuation, until the continuation is called.
class TranscriptionPreparationGate : public std::enable_shared_from_this<TranscriptionPreparationGate> {
public:
    using Load = std::function<std::vector<TranscriptionAudioTrack>(std::stop_token)>;
    using Continuation = std::function<void(TranscriptionAudioTracksOutcome)>;
    using RunInBackground = std::function<void(std::function<void()>)>;

    static std::shared_ptr<TranscriptionPreparationGate> make(MainExecutor&, RunInBackground);
    TranscriptionPreparationGate(const TranscriptionPreparationGate&) = delete;
    TranscriptionPreparationGate& operator=(const TranscriptionPreparationGate&) = delete;

    // Calls the continuation exactly once, on the main thread: at once with a CancellationError when
    // the caller is already cancelled (nothing is started then), else when the first event arrives.
    void run(double timeout, Load, std::stop_token cancellation, Continuation);

private:
    struct Passkey { };

public:
    TranscriptionPreparationGate(Passkey, MainExecutor&, RunInBackground);

private:
    void finish(TranscriptionAudioTracksOutcome);

    MainExecutor& m_executor;
    RunInBackground m_runInBackground;
    Continuation m_continuation;
    std::optional<std::stop_source> m_worker;
    std::optional<MainExecutor::Scheduled> m_timer;
    std::optional<std::stop_callback<std::function<void()>>> m_cancellationHandler;
    bool m_finished = false;
};

}
