#pragma once

#include <mutex>

namespace kestrovane {

// The cancellation flag of one transcription job, shared by reference between the side that cancels
// and the work that polls it at fixed points. Once marked it stays marked. Any thread; the lock is held
// only for the one read or write.
class TranscriptionCancellation {
public:
    TranscriptionCancellation() = default;
    TranscriptionCancellation(const TranscriptionCancellation&) = delete;
    TranscriptionCancellation& operator=(const TranscriptionCancellation&) = delete;

    void markCancelled();
    bool isCancelled() const;
    // Throws CancellationError once the flag is marked.
    void throwIfCancelled() const;

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
};

}
