#pragma once

#include "platform/exec/MainExecutor.h"

#include <functional>
#include <optional>

namespace kestrovane {

// A run of keyboard (or accessibility) steps that the owner of a value control files as one edit: the
// first step opens it and tells the owner true; each further step moves its end; 0.25 s after the last
// step, or when the control goes, it closes and tells the owner false. Each burst opened closes once.
// The control owns it and finishes it before it goes, so the pending end never outlives it.
class KeyboardEditingBurst {
public:
    static constexpr double endDelay = 0.25;

    KeyboardEditingBurst(MainExecutor&, std::function<void(bool)> editingChanged);
    ~KeyboardEditingBurst();
    KeyboardEditingBurst(const KeyboardEditingBurst&) = delete;
    KeyboardEditingBurst& operator=(const KeyboardEditingBurst&) = delete;

    bool isOpen() const { return m_open; }
    // Cancels the pending end; opens the burst (and tells the owner) unless it is open.
    void beginIfNeeded();
    // Ends the burst 0.25 s from now unless another step comes first.
    void scheduleEnd();
    // Cancels the pending end and closes an open burst (telling the owner).
    void finish();

private:
    void cancelEnd();

    MainExecutor& m_executor;
    std::function<void(bool)> m_editingChanged;
    bool m_open = false;
    std::optional<MainExecutor::Scheduled> m_endTask;
};

}
