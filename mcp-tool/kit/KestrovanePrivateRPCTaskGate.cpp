#include "mcp-tool/kit/KestrovanePrivateRPCTaskGate.h"

namespace kestrovane::mcp {

void KestrovanePrivateRPCTaskGate::wait()
{
    std::unique_lock lock(m_lock);
    m_opened.wait(lock, [this] { return m_isOpen; });
}

void KestrovanePrivateRPCTaskGate::open()
{
    {
        std::lock_guard lock(m_lock);
        if (m_isOpen)
            return;
        m_isOpen = true;
    }
    m_opened.notify_all();
}

}
