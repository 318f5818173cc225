#pragma once

#include "app/model/recording/HotkeyManagerAction.h"
#include "platform/signal/PublishedProperty.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace kestrovane {

class HotkeyRegistering;
class UserDefaults;

// The four global hot keys: registered with the stored shortcuts (repaired first), a refused
// Shift/Option-only shortcut set back to its default, and the actions whose registration failed. Owned
// by the application state, which publishes through its own change signal. Main thread only; the
// registrar's callbacks may come from any thread and hop to the main thread.
class AppHotkeys {
public:
    using Action = HotkeyManager::Action;
    using Binding = HotkeyManager::Binding;

    // What the hot keys reach of the rest of the application state.
    class Host {
    public:
        using Task = std::function<void(AppHotkeys&)>;
        // Runs a task on the main thread while the state, and so these hot keys, still exist. The
        // answer is callable from any thread and may outlive the state.
        virtual std::function<void(Task)> mainThreadTasks() = 0;
        // A hot key was pressed; on the main thread.
        virtual void performHotkeyAction(Action) = 0;
        virtual void showError(const std::string& message) = 0;

    protected:
        ~Host() = default;
    };

    // The order the actions are registered in.
    static constexpr const auto& actions = HotkeyManager::allActions;
    // The default shortcut of each action: Control-Shift with 4, 5, 1 and 2.
    static Binding defaultBinding(Action);

    // Without a registrar there are no global hot keys, and nothing is registered.
    AppHotkeys(Signal<>& objectWillChange, Host&, std::shared_ptr<HotkeyRegistering>, UserDefaults& preferences);
    AppHotkeys(const AppHotkeys&) = delete;
    AppHotkeys& operator=(const AppHotkeys&) = delete;

    // The global hot keys whose registration failed.
    PublishedProperty<std::set<Action>>& failedActions() { return m_failedActions; }
    const PublishedProperty<std::set<Action>>& failedActions() const { return m_failedActions; }
    // The trigger the desktop bound for the action, where it binds the shortcuts itself (the portal);
    // none where it bound none or does not bind them itself, and without global hot keys.
    std::optional<std::string> boundTrigger(Action) const;

    // Installs the six callbacks, repairs the stored shortcuts (its notice shown on a later main-thread
    // turn), then registers the four actions in order.
    void setup();
    // A Shift/Option-only shortcut refused by the system is set back to its default and registered
    // again, once, with a notice; every other failure only stays listed in failedActions.
    void handleRegistrationFailure(Action, Binding, int status);

private:
    Host& m_host;
    std::shared_ptr<HotkeyRegistering> m_registrar;
    UserDefaults& m_preferences;
    PublishedProperty<std::set<Action>> m_failedActions;
};

}
