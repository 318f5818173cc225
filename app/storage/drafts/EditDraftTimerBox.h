#pragma once

#include "platform/time/Iso8601.h"

#include <memory>
#include <mutex>
#include <optional>

namespace kestrovane {

class EditDraftTimer;

// The one armed timer of an autosaver together with the time it is due to fire; both are set and
// cleared together. Its lock is never held while a timer's own lock is taken.
class EditDraftTimerBox {
public:
    // A timer held before is dropped without being cancelled: cancel the box before arming it again.
    void arm(std::shared_ptr<EditDraftTimer>, Iso8601::Instant fireAt);
    // Empties the box and cancels the timer it held, if any.
    void cancel();
    // Empties the box without cancelling: its timer has just fired.
    void clearAfterFiring();

    std::optional<Iso8601::Instant> fireAt() const;
    bool isArmed() const;

private:
    mutable std::mutex m_lock;
    std::shared_ptr<EditDraftTimer> m_timer;
    std::optional<Iso8601::Instant> m_fireAt;
};

}
