#include "app/state/AppState.h"

#include "app/model/project/AppPreferences.h"
#include "app/model/project/HotkeyBindingRules.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/recorders/CaptureFlowCoordinating.h"
#include "app/state/recorders/HotkeyRegistering.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

namespace {

using Action = HotkeyManager::Action;
using Slot = AppPreferences::HotkeySlot;

Slot slotOf(Action action)
{
    switch (action) {
    case Action::areaScreenshot:
        return Slot::area;
    case Action::showToolbar:
        return Slot::toolbar;
    case Action::toggleRecordingPause:
        return Slot::recordingPause;
    case Action::stopRecording:
        return Slot::recordingStop;
    }
    return Slot::area;
}

}

HotkeyManager::Binding AppState::defaultHotkeyBinding(Action action)
{
    return AppPreferences::defaultHotkeyBinding(slotOf(action));
}

void AppState::setupHotkeys()
{
    auto hotkeys = m_environment.hotkeys;
    if (!hotkeys)
        return;
    // Callbacks may come from any thread; each does its work in a main-thread task.
    auto onMainThread = [weakState = weak_from_this(), &executor = m_environment.mainExecutor](std::function<void(AppState&)> work) {
        onMain(weakState, executor, std::move(work));
    };
    HotkeyRegistering::Callbacks callbacks;
    callbacks.onAreaScreenshot = [onMainThread] {
        onMainThread([](AppState& state) {
            state.areaSelectionObservability.recordRequest(AreaSelectionObservability::EntrySource::hotkey);
            if (auto* flow = state.captureFlowCoordinator())
                flow->triggerHotkeyAreaScreenshot();
        });
    };
    callbacks.onShowToolbar = [onMainThread] { onMainThread([](AppState& state) { state.triggerShowToolbar(); }); };
    callbacks.onToggleRecordingPause = [onMainThread] { onMainThread([](AppState& state) { state.toggleActiveRecordingPause(); }); };
    callbacks.onStopRecording = [onMainThread] { onMainThread([](AppState& state) { state.stopActiveRecording(); }); };
    callbacks.onRegistrationFailure = [onMainThread](Action action, HotkeyManager::Binding binding, int status) {
        onMainThread([=](AppState& state) { state.handleHotkeyRegistrationFailure(action, binding, status); });
    };
    callbacks.onFailedActionsChange = [onMainThread](std::set<Action> failed) {
        onMainThread([failed = std::move(failed)](AppState& state) { state.failedHotkeyActions.set(failed); });
    };
    hotkeys->setCallbacks(std::move(callbacks));

    const auto sanitized = AppPreferences::sanitizeStoredHotkeyBindings(*m_environment.preferences);
    if (auto message = sanitized.resetMessage())
        onMain([message = *message](AppState& state) { state.errors().showError(message); });

    for (Action action : hotkeyActions) {
        auto binding = sanitized.bindings.find(slotOf(action));
        hotkeys->registerHotkey(action, binding != sanitized.bindings.end() ? binding->second : defaultHotkeyBinding(action));
    }
}

void AppState::handleHotkeyRegistrationFailure(Action action, HotkeyManager::Binding binding, int status)
{
    if (status != HotkeyRegistering::shiftOptionOnlyStatus || !HotkeyBinding::isShiftOrOptionOnly(binding.modifiers))
        return;
    const Slot slot = slotOf(action);
    const auto fallback = defaultHotkeyBinding(action);
    // Already the default: resetting again would only loop.
    if (AppPreferences::hotkeyBinding(slot, *m_environment.preferences) == fallback)
        return;
    AppPreferences::setHotkeyBinding(fallback, slot, *m_environment.preferences);
    if (m_environment.hotkeys)
        m_environment.hotkeys->registerHotkey(action, fallback);
    HotkeyBindingRules::SanitizationResult reset;
    reset.resetSlots.insert(slot);
    if (auto message = reset.resetMessage())
        errors().showError(*message);
}


}
