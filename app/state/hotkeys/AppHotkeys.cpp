#include "app/state/hotkeys/AppHotkeys.h"

#include "app/model/project/AppPreferences.h"
#include "app/model/project/HotkeyBindingRules.h"
#include "app/state/recorders/HotkeyRegistering.h"
#include "platform/defaults/UserDefaults.h"

namespace kestrovane {

namespace {

using Slot = AppPreferences::HotkeySlot;

Slot preferenceSlot(AppHotkeys::Action action)
{
    using Action = AppHotkeys::Action;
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

AppHotkeys::Binding AppHotkeys::defaultBinding(Action action)
{
    return AppPreferences::defaultHotkeyBinding(preferenceSlot(action));
}

std::optional<std::string> AppHotkeys::boundTrigger(Action action) const
{
    return m_registrar ? m_registrar->boundTrigger(action) : std::nullopt;
}

AppHotkeys::AppHotkeys(Signal<>& objectWillChange, Host& host, std::shared_ptr<HotkeyRegistering> registrar, UserDefaults& preferences)
    : m_host(host)
    , m_registrar(std::move(registrar))
    , m_preferences(preferences)
    , m_failedActions(objectWillChange)
{
}

void AppHotkeys::setup()
{
    if (!m_registrar)
        return;
    // Callbacks may come from any thread and after the state is gone; each does its work in a
    // main-thread task that runs only while the state exists.
    const auto onMain = m_host.mainThreadTasks();
    const auto action = [onMain](Action pressed) {
        return [onMain, pressed] { onMain([pressed](AppHotkeys& hotkeys) { hotkeys.m_host.performHotkeyAction(pressed); }); };
    };
    HotkeyRegistering::Callbacks callbacks;
    callbacks.onAreaScreenshot = action(Action::areaScreenshot);
    callbacks.onShowToolbar = action(Action::showToolbar);
    callbacks.onToggleRecordingPause = action(Action::toggleRecordingPause);
    callbacks.onStopRecording = action(Action::stopRecording);
    callbacks.onRegistrationFailure = [onMain](Action failed, Binding binding, int status) {
        onMain([=](AppHotkeys& hotkeys) { hotkeys.handleRegistrationFailure(failed, binding, status); });
    };
    callbacks.onFailedActionsChange = [onMain](std::set<Action> failed) {
        onMain([failed = std::move(failed)](AppHotkeys& hotkeys) { hotkeys.m_failedActions.set(failed); });
    };
    m_registrar->setCallbacks(std::move(callbacks));

    const auto sanitized = AppPreferences::sanitizeStoredHotkeyBindings(m_preferences);
    if (auto message = sanitized.resetMessage())
        onMain([message = *message](AppHotkeys& hotkeys) { hotkeys.m_host.showError(message); });

    for (Action registered : actions) {
        auto binding = sanitized.bindings.find(preferenceSlot(registered));
        m_registrar->registerHotkey(registered, binding != sanitized.bindings.end() ? binding->second : defaultBinding(registered));
    }
}

void AppHotkeys::handleRegistrationFailure(Action action, Binding binding, int status)
{
    if (status != HotkeyRegistering::shiftOptionOnlyStatus || !HotkeyBinding::isShiftOrOptionOnly(binding.modifiers))
        return;
    const Slot slot = preferenceSlot(action);
    const auto fallback = defaultBinding(action);
    // Already the default: resetting again would only loop.
    if (AppPreferences::hotkeyBinding(slot, m_preferences) == fallback)
        return;
    AppPreferences::setHotkeyBinding(fallback, slot, m_preferences);
    if (m_registrar)
        m_registrar->registerHotkey(action, fallback);
    HotkeyBindingRules::SanitizationResult reset;
    reset.resetSlots.insert(slot);
    if (auto message = reset.resetMessage())
        m_host.showError(*message);
}

}
