#include "app/capture/permissions/CaptureSurfaceSuppressionToken.h"

#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"
#include "platform/exec/MainExecutor.h"

#include <utility>

namespace kestrovane {

CaptureSurfaceSuppressionToken::CaptureSurfaceSuppressionToken(Uuid id, std::weak_ptr<CaptureSurfaceSuppressionCoordinator> coordinator)
    : m_id(id)
    , m_coordinator(std::move(coordinator))
{
}

CaptureSurfaceSuppressionToken::~CaptureSurfaceSuppressionToken()
{
    scheduleEndOnRelease();
}

CaptureSurfaceSuppressionToken::CaptureSurfaceSuppressionToken(CaptureSurfaceSuppressionToken&& other) noexcept
    : m_id(other.m_id)
    , m_coordinator(std::move(other.m_coordinator))
    , m_isEnded(std::exchange(other.m_isEnded, true))
{
}

CaptureSurfaceSuppressionToken& CaptureSurfaceSuppressionToken::operator=(CaptureSurfaceSuppressionToken&& other) noexcept
{
    if (this != &other) {
        scheduleEndOnRelease();
        m_id = other.m_id;
        m_coordinator = std::move(other.m_coordinator);
        m_isEnded = std::exchange(other.m_isEnded, true);
    }
    return *this;
}

void CaptureSurfaceSuppressionToken::refresh(std::string_view reason) const
{
    if (auto coordinator = m_coordinator.lock())
        coordinator->refresh(reason);
}

void CaptureSurfaceSuppressionToken::end()
{
    if (m_isEnded)
        return;
    m_isEnded = true;
    if (auto coordinator = m_coordinator.lock())
        coordinator->endToken(m_id);
}

void CaptureSurfaceSuppressionToken::scheduleEndOnRelease()
{
    if (m_isEnded)
        return;
    m_isEnded = true;
    // The release may happen on any thread; the coordinator is touched on the main thread only, and is
    // kept alive for that task.
    if (auto coordinator = m_coordinator.lock())
        coordinator->m_mainExecutor.post([coordinator, id = m_id] { coordinator->endToken(id); });
}

}
