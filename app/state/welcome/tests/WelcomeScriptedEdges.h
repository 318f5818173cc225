#pragma once

#include "app/state/recorders/HotkeyRegistering.h"
#include "app/state/welcome/KeyEventMonitoring.h"
#include "app/state/welcome/WelcomePermissionRequests.h"
#include "platform/signal/Signal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The edges of the welcome flow's state as its tests script them: the global hot keys, the
// application's key events and the desktop's permissions.
namespace kestrovane::test {

// A hot-key manager that grabs nothing: it notes each call, and a press fires its action only while
// the action is registered and the manager is not suspended.
class ScriptedHotkeys final : public HotkeyRegistering {
public:
    std::vector<std::string> calls;
    std::vector<std::map<HotkeyManager::Action, HotkeyManager::Binding>> resumptions;
    std::vector<HotkeyManager::Action> fired;
    // What the desktop says where it lets no application take global shortcuts.
    std::optional<std::string> reason;

    std::optional<std::string> unavailableReason() const override { return reason; }

    void setCallbacks(Callbacks) override { }
    void registerHotkey(HotkeyManager::Action action, HotkeyManager::Binding binding) override { m_registered[action] = binding; }
    void suspend() override
    {
        calls.push_back("suspend");
        m_suspended = true;
    }
    void resume(const std::map<HotkeyManager::Action, HotkeyManager::Binding>& bindings) override
    {
        calls.push_back("resume");
        resumptions.push_back(bindings);
        m_suspended = false;
        for (const auto& [action, binding] : bindings)
            registerHotkey(action, binding);
    }
    ReleaseWait waitUntilTriggerKeyReleased(HotkeyManager::Action, double, double, std::function<void(bool)> done) override
    {
        done(true);
        return {};
    }

    // The user types a combination somewhere on the desktop.
    void press(HotkeyManager::Binding binding)
    {
        if (m_suspended)
            return;
        for (const auto& [action, registered] : m_registered) {
            if (registered == binding)
                fired.push_back(action);
        }
    }

private:
    bool m_suspended = false;
    std::map<HotkeyManager::Action, HotkeyManager::Binding> m_registered;
};

// The application's key events as a test types them: each goes to the monitors of its kind in order,
// which may remove themselves while it runs.
class ScriptedKeyMonitors final : public KeyEventMonitoring {
public:
    static constexpr std::uint32_t leftShift = 56;

    std::vector<Kind> installed;

    std::optional<Token> addLocalMonitor(Kind kind, Handler handler) override
    {
        installed.push_back(kind);
        m_handlers[++m_lastToken] = { kind, std::move(handler) };
        return m_lastToken;
    }
    void removeMonitor(Token token) override { m_handlers.erase(token); }

    std::size_t activeCount() const { return m_handlers.size(); }

    bool send(Kind kind, std::uint32_t keyCode, std::uint32_t modifiers)
    {
        const auto handlers = m_handlers;
        bool consumed = false;
        for (const auto& [token, entry] : handlers) {
            if (entry.first == kind && m_handlers.contains(token) && entry.second({ keyCode, modifiers }))
                consumed = true;
        }
        return consumed;
    }
    bool keyDown(std::uint32_t keyCode, std::uint32_t modifiers) { return send(Kind::keyDown, keyCode, modifiers); }
    bool keyUp(std::uint32_t keyCode, std::uint32_t modifiers) { return send(Kind::keyUp, keyCode, modifiers); }
    bool flags(std::uint32_t modifierKey, std::uint32_t modifiers) { return send(Kind::modifierFlagsChanged, modifierKey, modifiers); }
    // A whole combination: the modifiers go down, the key goes down and up, the modifiers come up.
    void type(std::uint32_t keyCode, std::uint32_t modifiers)
    {
        if (modifiers)
            flags(leftShift, modifiers);
        keyDown(keyCode, modifiers);
        keyUp(keyCode, modifiers);
        if (modifiers)
            flags(leftShift, 0);
    }

private:
    std::map<Token, std::pair<Kind, Handler>> m_handlers;
    Token m_lastToken = 0;
};

// The desktop as a test scripts it: what the probes answer, what the recorder's next probe finds, and
// what was asked of it. A refresh completes when the test says so, as the recorder's probe does later.
struct ScriptedDesktop {
    using Status = ScreenRecorderControl::PermissionStatus;

    bool preflight = false;
    bool inputFollowable = false;
    Status recorderStatus = Status::notDetermined;
    // What the recorder's next probe publishes.
    std::optional<Status> nextProbe {};
    std::vector<std::function<void()>> pendingRefreshes {};
    std::vector<std::string> asked {};
    Signal<Status> recorderPublished {};
    // A Wayland desktop: its portal's dialog is the screen recording request (finished as a refresh is),
    // it withholds the input, and it may offer no screen cast portal at all.
    bool asksTheDesktop = false;
    bool withholdsInput = false;
    std::optional<std::string> unavailableReason {};

    WelcomePermissionRequests::Platform platform()
    {
        return {
            .probe = { .screenCapturePreflight = [this] { return preflight; },
                .isAccessibilityTrusted =
                    [this] {
                        asked.push_back("probe input");
                        return inputFollowable;
                    },
                .inputWithheldByDesktop = [this] { return withholdsInput; } },
            .recorderPermissionStatus = [this] { return recorderStatus; },
            .observeRecorderPermissionStatus = [this](std::function<void(Status)> slot) { return recorderPublished.connect(std::move(slot)); },
            .refreshRecorderPermissionStatus =
                [this](std::function<void()> completion) {
                    asked.push_back("refresh recorder");
                    pendingRefreshes.push_back(std::move(completion));
                },
            .openSystemSettings = [this](std::string_view path) { asked.push_back("open " + std::string(path)); },
            .requestScreenCapture = asksTheDesktop ? std::function<void(std::function<void()>)>([this](std::function<void()> completion) {
                asked.push_back("portal dialog");
                pendingRefreshes.push_back(std::move(completion));
            })
                                                   : std::function<void(std::function<void()>)>(),
            .screenCaptureUnavailableReason = [this] { return unavailableReason; },
        };
    }
    // The recorder's probe ends: it publishes what it found, then completes every refresh waiting for it.
    void finishRefreshes()
    {
        if (pendingRefreshes.empty())
            return;
        if (nextProbe)
            recorderStatus = *nextProbe;
        recorderPublished.emit(recorderStatus);
        auto pending = std::move(pendingRefreshes);
        pendingRefreshes.clear();
        for (auto& completion : pending)
            completion();
    }
};

}
