#include "app/state/hotkeys/GlobalHotkeyManager.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/hotkey/GlobalHotKeyBackend.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kestrovane {

namespace {

const Log& log()
{
    static const Log instance("Hotkey");
    return instance;
}

// The key-state query takes 16-bit key codes; no key has a larger one.
constexpr std::uint32_t largestPolledKeyCode = std::numeric_limits<std::uint16_t>::max();

}

struct GlobalHotkeyManager::Wait {
    std::uint32_t keyCode = 0;
    double deadline = 0;
    double interval = 0;
    std::function<void(bool)> done;
    MainExecutor::Scheduled next;
    bool answered = false;

    void answer(bool released)
    {
        if (answered)
            return;
        answered = true;
        next.cancel();
        auto callback = std::move(done);
        callback(released);
    }
};

std::optional<std::string> GlobalHotkeyManager::boundTrigger(Action action) const
{
    return m_backend ? m_backend->boundTrigger(static_cast<std::uint32_t>(action)) : std::nullopt;
}

GlobalHotkeyManager::GlobalHotkeyManager(MainExecutor& executor, std::shared_ptr<GlobalHotKeyBackend> backend, std::optional<std::string> unavailableReason)
    : GlobalHotkeyManager(executor, std::move(backend), unavailableReason ? std::function<std::optional<std::string>()>([reason = std::move(unavailableReason)] { return reason; })
                                                                          : std::function<std::optional<std::string>()>())
{
}

GlobalHotkeyManager::GlobalHotkeyManager(
    MainExecutor& executor, std::shared_ptr<GlobalHotKeyBackend> backend, std::function<std::optional<std::string>()> unavailableReason)
    : m_executor(executor)
    , m_backend(std::move(backend))
    , m_unavailableReason(std::move(unavailableReason))
{
    m_backend->setPressHandler([this, alive = std::weak_ptr<int>(m_lifetime)](std::uint32_t id) {
        if (alive.lock())
            pressed(id);
    });
}

GlobalHotkeyManager::~GlobalHotkeyManager()
{
    m_backend->setPressHandler({});
    for (const Action action : HotkeyManager::allActions)
        unregister(action);
}

void GlobalHotkeyManager::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
}

void GlobalHotkeyManager::registerHotkey(Action action, Binding binding)
{
    m_registeredBindings[action] = binding;
    if (m_suspended)
        return;
    unregister(action);
    const auto id = static_cast<std::uint32_t>(action);
    int status = m_backend->registerHotKey(id, binding.keyCode, binding.modifiers, true);
    if (status != 0)
        status = m_backend->registerHotKey(id, binding.keyCode, binding.modifiers, false);
    dispatchQueuedEventsLater();
    if (status == 0) {
        m_registeredActions.insert(action);
        updateFailedActions(action, false);
        return;
    }
    updateFailedActions(action, true);
    log().error("Failed to register hotkey action=%{public}u keyCode=%{public}u modifiers=%{public}u status=%{public}d",
        { publicField("action", static_cast<std::uint64_t>(id)), publicField("keyCode", static_cast<std::uint64_t>(binding.keyCode)),
            publicField("modifiers", static_cast<std::uint64_t>(binding.modifiers)), publicField("status", status) });
    if (m_callbacks.onRegistrationFailure)
        onMainThread([callback = m_callbacks.onRegistrationFailure, action, binding, status] { callback(action, binding, status); });
}

void GlobalHotkeyManager::unregister(Action action)
{
    if (m_registeredActions.erase(action))
        m_backend->unregisterHotKey(static_cast<std::uint32_t>(action));
}

void GlobalHotkeyManager::updateFailedActions(Action action, bool failed)
{
    const bool changed = failed ? m_failedActions.insert(action).second : m_failedActions.erase(action) > 0;
    if (changed && m_callbacks.onFailedActionsChange)
        onMainThread([callback = m_callbacks.onFailedActionsChange, failedNow = m_failedActions] { callback(failedNow); });
}

void GlobalHotkeyManager::suspend()
{
    if (m_suspended)
        return;
    m_suspended = true;
    for (const Action action : HotkeyManager::allActions)
        unregister(action);
}

void GlobalHotkeyManager::resume(const std::map<Action, Binding>& bindings)
{
    m_suspended = false;
    for (const auto& [action, binding] : bindings)
        registerHotkey(action, binding);
}

void GlobalHotkeyManager::pressed(std::uint32_t id)
{
    const auto action = HotkeyManager::action(id);
    if (!action || m_suspended)
        return;
    std::function<void()> callback;
    switch (*action) {
    case Action::areaScreenshot:
        callback = m_callbacks.onAreaScreenshot;
        break;
    case Action::showToolbar:
        callback = m_callbacks.onShowToolbar;
        break;
    case Action::toggleRecordingPause:
        callback = m_callbacks.onToggleRecordingPause;
        break;
    case Action::stopRecording:
        callback = m_callbacks.onStopRecording;
        break;
    }
    if (callback)
        onMainThread(std::move(callback));
}

void GlobalHotkeyManager::onMainThread(std::function<void()> callback)
{
    if (m_executor.isCurrent())
        return callback();
    m_executor.post([alive = std::weak_ptr<int>(m_lifetime), callback = std::move(callback)] {
        if (alive.lock())
            callback();
    });
}

void GlobalHotkeyManager::dispatchQueuedEventsLater()
{
    m_executor.post([this, alive = std::weak_ptr<int>(m_lifetime)] {
        if (alive.lock())
            m_backend->dispatchPendingEvents();
    });
}

bool GlobalHotkeyManager::isTriggerKeyDown(std::uint32_t keyCode)
{
    if (keyCode > largestPolledKeyCode)
        return false;
    const bool down = m_backend->isKeyDown(keyCode);
    dispatchQueuedEventsLater();
    return down;
}

HotkeyRegistering::ReleaseWait GlobalHotkeyManager::waitUntilTriggerKeyReleased(Action action, double timeoutSeconds,
    double pollIntervalSeconds, std::function<void(bool)> done)
{
    const auto binding = m_registeredBindings.find(action);
    if (binding == m_registeredBindings.end()) {
        done(true);
        return {};
    }
    auto wait = std::make_shared<Wait>();
    wait->keyCode = binding->second.keyCode;
    wait->deadline = m_executor.clock().continuousNow() + timeoutSeconds;
    wait->interval = pollIntervalSeconds;
    wait->done = std::move(done);
    poll(wait);
    return ReleaseWait([this, alive = std::weak_ptr<int>(m_lifetime), weakWait = std::weak_ptr<Wait>(wait)] {
        auto cancelled = weakWait.lock();
        if (!cancelled || cancelled->answered)
            return;
        cancelled->answer(alive.lock() && !isTriggerKeyDown(cancelled->keyCode));
    });
}

void GlobalHotkeyManager::poll(const std::shared_ptr<Wait>& wait)
{
    if (!isTriggerKeyDown(wait->keyCode))
        return wait->answer(true);
    const double now = m_executor.clock().continuousNow();
    if (now >= wait->deadline)
        return wait->answer(false);
    wait->next = m_executor.postAfter(std::min(wait->interval, wait->deadline - now), [this, alive = std::weak_ptr<int>(m_lifetime), wait] {
        if (alive.lock())
            poll(wait);
    });
}

}
