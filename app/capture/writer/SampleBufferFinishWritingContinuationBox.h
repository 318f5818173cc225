#pragma once

#include "platform/error/Error.h"
#include "platform/exec/MainExecutor.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrovane {

class MediaWriter;

// The one answer of a finish that waits for the media writer: its completion, the time-out and a
// cancellation race to complete it, and the first one decides. The waiting side is resumed exactly
// once, outside the lock.
class SampleBufferFinishWritingContinuationBox {
public:
    // No error means the media writer finished.
    using Result = std::shared_ptr<const Error>;
    using Continuation = std::function<void(Result)>;

    // Stores the waiting side. When the box was already completed (a cancellation came first), resumes
    // it at once with `cancelled` and answers false.
    bool setContinuation(Continuation);
    // Keeps the time-out's timer so that an earlier answer cancels it; cancels it at once when the box
    // is already completed.
    void setTimeoutTask(MainExecutor::Scheduled);
    // The first call wins; later ones do nothing.
    void complete(Result);

private:
    std::mutex m_lock;
    std::optional<Continuation> m_continuation;
    std::optional<MainExecutor::Scheduled> m_timeoutTask;
    bool m_isCompleted = false;
};

// Carries the media writer into its own completion handler, which reads the outcome from it.
struct SampleBufferFinishWritingAssetWriterBox {
    const MediaWriter* writer = nullptr;

    // Success when completed; `cancelled` when cancelled; the writer's error, or finishWritingFailed,
    // when it failed.
    SampleBufferFinishWritingContinuationBox::Result completionResult() const;
};

}
