#include "app/storage/drafts/EditDraftTimerBox.h"

#include "app/storage/drafts/EditDraftTimer.h"

#include <utility>

namespace kestrovane {

void EditDraftTimerBox::arm(std::shared_ptr<EditDraftTimer> timer, Iso8601::Instant fireAt)
{
    std::shared_ptr<EditDraftTimer> dropped;
    std::lock_guard guard(m_lock);
    dropped = std::exchange(m_timer, std::move(timer));
    m_fireAt = fireAt;
}

void EditDraftTimerBox::cancel()
{
    std::shared_ptr<EditDraftTimer> taken;
    {
        std::lock_guard guard(m_lock);
        taken = std::exchange(m_timer, nullptr);
        m_fireAt.reset();
    }
    if (taken)
        taken->cancel();
}

void EditDraftTimerBox::clearAfterFiring()
{
    std::shared_ptr<EditDraftTimer> fired;
    std::lock_guard guard(m_lock);
    fired = std::exchange(m_timer, nullptr);
    m_fireAt.reset();
}

std::optional<Iso8601::Instant> EditDraftTimerBox::fireAt() const
{
    std::lock_guard guard(m_lock);
    return m_fireAt;
}

bool EditDraftTimerBox::isArmed() const
{
    std::lock_guard guard(m_lock);
    return m_timer != nullptr;
}

}
