#include "app/storage/drafts/EditDraftWriteGate.h"

#include <algorithm>

namespace kestrovane {

void EditDraftWriteGate::supersede(std::uint64_t through)
{
    std::lock_guard guard(m_lock);
    m_supersededThrough = m_supersededThrough ? std::max(*m_supersededThrough, through) : through;
}

void EditDraftWriteGate::close()
{
    std::lock_guard guard(m_lock);
    m_isClosed = true;
}

std::optional<std::uint64_t> EditDraftWriteGate::supersededThrough() const
{
    std::lock_guard guard(m_lock);
    return m_supersededThrough;
}

bool EditDraftWriteGate::isClosed() const
{
    std::lock_guard guard(m_lock);
    return m_isClosed;
}

}
