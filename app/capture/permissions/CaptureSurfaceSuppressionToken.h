#pragma once

#include "platform/uuid/Uuid.h"

#include <memory>
#include <string_view>

namespace kestrovane {

class CaptureSurfaceSuppressionCoordinator;

// One capture's hold on the suppression of the application's windows. Ending it twice, or after its
// coordinator is gone, does nothing; a token released without being ended is ended on the main thread
// shortly after. Moving hands the hold over; the moved-from token is ended and does nothing.
class CaptureSurfaceSuppressionToken {
public:
    CaptureSurfaceSuppressionToken(Uuid id, std::weak_ptr<CaptureSurfaceSuppressionCoordinator> coordinator);
    ~CaptureSurfaceSuppressionToken();
    CaptureSurfaceSuppressionToken(CaptureSurfaceSuppressionToken&&) noexcept;
    CaptureSurfaceSuppressionToken& operator=(CaptureSurfaceSuppressionToken&&) noexcept;
    CaptureSurfaceSuppressionToken(const CaptureSurfaceSuppressionToken&) = delete;
    CaptureSurfaceSuppressionToken& operator=(const CaptureSurfaceSuppressionToken&) = delete;

    const Uuid& id() const { return m_id; }
    const std::weak_ptr<CaptureSurfaceSuppressionCoordinator>& coordinator() const { return m_coordinator; }
    bool isEnded() const { return m_isEnded; }

    // Asks the coordinator, when it still exists, to cover windows shown since the last refresh.
    void refresh(std::string_view reason) const;
    void end();

private:
    // What a released token leaves to the main thread: the end of its entry.
    void scheduleEndOnRelease();

    Uuid m_id;
    std::weak_ptr<CaptureSurfaceSuppressionCoordinator> m_coordinator;
    bool m_isEnded = false;
};

}
