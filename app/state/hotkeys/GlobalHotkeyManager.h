#pragma once

#include "app/state/recorders/HotkeyRegistering.h"

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace kestrovane {

class GlobalHotKeyBackend;
class MainExecutor;

// The process's four global shortcuts over the desktop's hot-key service: it remembers the binding
// asked for each action, keeps the set of actions whose registration failed, can be suspended while a
// new shortcut is typed, and waits for a trigger key's release. Main thread only; its callbacks run on
// the main thread, and a press reaches them only while the manager lives and is not suspended.
class GlobalHotkeyManager final : public HotkeyRegistering {
public:
    // The backend's events are dispatched by the owner of its event descriptor, on the main thread.
    // `unavailableReason` says why the desktop lets no application take global shortcuts, where it does not.
    GlobalHotkeyManager(MainExecutor&, std::shared_ptr<GlobalHotKeyBackend>, std::optional<std::string> unavailableReason = std::nullopt);
    // The same with the reason read each time it is asked for, as what it points to may come and go.
    GlobalHotkeyManager(MainExecutor&, std::shared_ptr<GlobalHotKeyBackend>, std::function<std::optional<std::string>()> unavailableReason);
    ~GlobalHotkeyManager() override;
    GlobalHotkeyManager(const GlobalHotkeyManager&) = delete;
    GlobalHotkeyManager& operator=(const GlobalHotkeyManager&) = delete;

    void setCallbacks(Callbacks) override;
    // Releases the action's earlier shortcut first; a failure is logged and reported with its status.
    void registerHotkey(Action, Binding) override;
    void suspend() override;
    void resume(const std::map<Action, Binding>&) override;
    // Polls only the trigger key, on the executor's monotonic clock. True at once for an action without a
    // binding, and for a key code above 65535, which no key has.
    ReleaseWait waitUntilTriggerKeyReleased(Action, double timeoutSeconds, double pollIntervalSeconds,
        std::function<void(bool released)>) override;

    std::optional<std::string> unavailableReason() const override { return m_unavailableReason ? m_unavailableReason() : std::nullopt; }
    std::optional<std::string> boundTrigger(Action) const override;

    const std::set<Action>& failedActions() const { return m_failedActions; }
    // The binding last asked for each action, registered or not.
    const std::map<Action, Binding>& registeredBindings() const { return m_registeredBindings; }
    bool isSuspended() const { return m_suspended; }

private:
    struct Wait;

    void unregister(Action);
    void updateFailedActions(Action, bool failed);
    void pressed(std::uint32_t id);
    // Runs the callback on the main thread: directly when already there.
    void onMainThread(std::function<void()>);
    // Talking to the server may have queued events the descriptor no longer announces.
    void dispatchQueuedEventsLater();
    bool isTriggerKeyDown(std::uint32_t keyCode);
    void poll(const std::shared_ptr<Wait>&);

    MainExecutor& m_executor;
    std::shared_ptr<GlobalHotKeyBackend> m_backend;
    std::function<std::optional<std::string>()> m_unavailableReason;
    // Tasks posted to the executor and the backend's press handler act only while this lives.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
    Callbacks m_callbacks;
    std::set<Action> m_failedActions;
    std::map<Action, Binding> m_registeredBindings;
    std::set<Action> m_registeredActions;
    bool m_suspended = false;
};

}
