#include "services/transcription/contract/TranscriptionCancellation.h"

#include "platform/error/CancellationError.h"

namespace kestrovane {

void TranscriptionCancellation::markCancelled()
{
    std::lock_guard guard(m_lock);
    m_cancelled = true;
}

bool TranscriptionCancellation::isCancelled() const
{
    std::lock_guard guard(m_lock);
    return m_cancelled;
}

void TranscriptionCancellation::throwIfCancelled() const
{
    if (isCancelled())
        throw CancellationError();
}

}
