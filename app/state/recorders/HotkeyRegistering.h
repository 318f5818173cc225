#pragma once

#include "app/model/recording/HotkeyManagerAction.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace kestrovane {

// The process's global shortcuts, as the application state drives them. Callbacks may arrive on any
// thread; the state hops to the main thread itself.
class HotkeyRegistering {
public:
    using Action = HotkeyManager::Action;
    using Binding = HotkeyManager::Binding;

    struct Callbacks {
        std::function<void()> onAreaScreenshot;
        std::function<void()> onShowToolbar;
        std::function<void()> onToggleRecordingPause;
        std::function<void()> onStopRecording;
        // The binding that could not be registered and the registration status.
        std::function<void(Action, Binding, int status)> onRegistrationFailure;
        // Every change of the set of actions whose registration failed.
        std::function<void(std::set<Action>)> onFailedActionsChange;
    };

    // The status of a binding that may not be registered because its only modifiers are Shift and
    // Option.
    static constexpr int shiftOptionOnlyStatus = -9868;

    // A wait for a trigger key's release. Cancelling it, on the main thread, answers at once whether the
    // key is up now; nothing once the wait has answered.
    class ReleaseWait {
    public:
        ReleaseWait() = default;
        explicit ReleaseWait(std::function<void()> cancel)
            : m_cancel(std::move(cancel))
        {
        }
        void cancel() const
        {
            if (m_cancel)
                m_cancel();
        }

    private:
        std::function<void()> m_cancel;
    };

    virtual ~HotkeyRegistering() = default;

    // Replaces all six callbacks.
    virtual void setCallbacks(Callbacks) = 0;
    // (Re)registers the action's shortcut; a failure is reported through the callbacks. While suspended
    // nothing is registered: the bindings that count are the ones resume() is given.
    virtual void registerHotkey(Action, Binding) = 0;
    // Releases every registered shortcut, so that typing one reaches the application instead (a
    // shortcut field listening for keys); presses that still arrive are dropped. A second call does
    // nothing.
    virtual void suspend() = 0;
    // Leaves the suspension and registers each given binding for its action, as registerHotkey does.
    virtual void resume(const std::map<Action, Binding>& bindings) = 0;
    // Answers, once, whether the action's trigger key was released before the time-out.
    virtual ReleaseWait waitUntilTriggerKeyReleased(Action, double timeoutSeconds, double pollIntervalSeconds,
        std::function<void(bool released)>) = 0;
    // Why this desktop lets no application take global shortcuts, in the user's language; none where it
    // does. The shortcuts are kept and registered all the same, for whatever part of the desktop honours them.
    virtual std::optional<std::string> unavailableReason() const { return std::nullopt; }
    // Where the desktop binds the shortcuts itself (the portal), the trigger it bound for the action, in
    // its words; none where it bound none, or does not bind them itself.
    virtual std::optional<std::string> boundTrigger(Action) const { return std::nullopt; }
};

}
