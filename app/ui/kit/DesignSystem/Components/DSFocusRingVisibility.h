#pragma once

#include "app/ui/kit/Utilities/ApplicationEventMonitor.h"
#include "platform/signal/Signal.h"

#include <QObject>

class QKeyEvent;

namespace kestrovane {

// Whether keyboard focus rings are drawn now: after a focus-navigation key (Return, keypad Enter, Tab,
// Shift-Tab, Space or an arrow) pressed outside text input (Tab counts inside it too) without Ctrl, Alt
// or Meta, and no longer after any mouse-button press or wheel event in any of the application's
// windows. Focus itself never moves, and every event goes on unchanged to its receiver. One per process
// for the kit's controls; main thread only.
class DSFocusRingVisibility final : public QObject {
public:
    // Watches the running application's events from now on.
    DSFocusRingVisibility();
    ~DSFocusRingVisibility() override;
    DSFocusRingVisibility(const DSFocusRingVisibility&) = delete;
    DSFocusRingVisibility& operator=(const DSFocusRingVisibility&) = delete;

    // Made on first use; it follows a newly made application too.
    static DSFocusRingVisibility& shared();

    bool isKeyboardFocusVisible() const { return m_isKeyboardFocusVisible; }
    // Sent once for each change, with the new value.
    const Signal<bool>& changed() const { return m_changed; }

private:
    void watch(QEvent&);
    void handleKeyPress(const QKeyEvent&);
    void assign(bool visible);

    ApplicationEventMonitor m_monitor;
    bool m_isKeyboardFocusVisible = false;
    Signal<bool> m_changed;
};

}
