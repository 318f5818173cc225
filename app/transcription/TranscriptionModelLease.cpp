#include "app/transcription/TranscriptionModelLease.h"

#include <utility>

namespace kestrovane {

TranscriptionModelLease::TranscriptionModelLease(std::string id, Url url, std::optional<TranscriptionModelValidation> validation,
    std::function<void()> releaseBody)
    : m_id(std::move(id))
    , m_url(std::move(url))
    , m_validation(std::move(validation))
    , m_releaseBody(std::move(releaseBody))
{
}

TranscriptionModelLease::~TranscriptionModelLease()
{
    release();
}

// The body is taken out under the lock and run outside it, so a body that asks about the lease
// does not deadlock, and two racing releases run it once.
void TranscriptionModelLease::release()
{
    std::function<void()> body;
    {
        std::lock_guard guard(m_lock);
        if (m_released)
            return;
        m_released = true;
        body = std::exchange(m_releaseBody, nullptr);
    }
    if (body)
        body();
}

bool TranscriptionModelLease::isReleased() const
{
    std::lock_guard guard(m_lock);
    return m_released;
}

}
