#include "app/state/welcome/WelcomeShortcutRecorder.h"

#include "app/model/project/AppPreferences.h"
#include "app/model/project/HotkeyBindingRules.h"
#include "app/state/recorders/HotkeyRegistering.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/Error.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

#include <algorithm>

namespace kestrovane {

namespace {

using Slot = AppPreferences::HotkeySlot;
using Kind = KeyEventMonitoring::Kind;

Slot slotOf(WelcomeShortcutRecorder::RecordingTarget target)
{
    return target == WelcomeShortcutRecorder::RecordingTarget::area ? Slot::area : Slot::toolbar;
}

WelcomeShortcutRecorder::RecordingTarget otherTarget(WelcomeShortcutRecorder::RecordingTarget target)
{
    using Target = WelcomeShortcutRecorder::RecordingTarget;
    return target == Target::area ? Target::toolbar : Target::area;
}

const Log& log()
{
    static const Log instance("WelcomeShortcutRecorder");
    return instance;
}

}

WelcomeShortcutRecorder::WelcomeShortcutRecorder(UserDefaults& preferences, std::shared_ptr<HotkeyRegistering> hotkeys,
    std::shared_ptr<KeyEventMonitoring> monitors, MainExecutor& executor, const Localizer& localizer)
    : m_preferences(preferences)
    , m_hotkeys(std::move(hotkeys))
    , m_monitors(std::move(monitors))
    , m_executor(executor)
    , m_localizer(localizer)
{
}

WelcomeShortcutRecorder::~WelcomeShortcutRecorder()
{
    if (!m_recording && m_monitorTokens.empty() && !m_hotkeysSuspended)
        return;
    m_recording.reset();
    tearDownRecordingMonitors();
    applyBindings();
}

HotkeyManager::Binding WelcomeShortcutRecorder::storedBinding(RecordingTarget target) const
{
    return AppPreferences::hotkeyBinding(slotOf(target), m_preferences);
}

std::vector<std::string> WelcomeShortcutRecorder::keyCapsDisplay(RecordingTarget target) const
{
    std::vector<std::string_view> caps;
    if (m_recording != target) {
        const auto stored = storedBinding(target);
        caps = HotkeyBinding::recordingPreviewKeyCaps(stored.modifiers, stored.keyCode);
    } else if (m_liveModifiers != 0 || m_liveKeyCode) {
        caps = HotkeyBinding::recordingPreviewKeyCaps(m_liveModifiers, m_liveKeyCode);
    }
    return { caps.begin(), caps.end() };
}

std::optional<std::string> WelcomeShortcutRecorder::errorMessage(RecordingTarget target) const
{
    return m_errorTarget == target ? m_errorMessage : std::nullopt;
}

void WelcomeShortcutRecorder::toggleRecording(RecordingTarget target)
{
    m_errorMessage.reset();
    m_errorTarget.reset();
    const auto previous = m_recording;
    m_recording.reset();
    tearDownRecordingMonitors();
    applyBindings();
    if (previous != target) {
        m_recording = target;
        startRecording();
    }
    m_didChange.emit();
}

void WelcomeShortcutRecorder::resetShortcutsToDefault()
{
    store(RecordingTarget::area, AppPreferences::defaultHotkeyBinding(Slot::area));
    store(RecordingTarget::toolbar, AppPreferences::defaultHotkeyBinding(Slot::toolbar));
    endRecording();
}

void WelcomeShortcutRecorder::endRecording()
{
    m_recording.reset();
    tearDownRecordingMonitors();
    applyBindings();
    m_didChange.emit();
}

void WelcomeShortcutRecorder::clearError()
{
    m_errorMessage.reset();
    m_errorTarget.reset();
    m_didChange.emit();
}

void WelcomeShortcutRecorder::startRecording()
{
    tearDownRecordingMonitors();
    if (m_hotkeys) {
        m_hotkeys->suspend();
        m_hotkeysSuspended = true;
    }
    installMonitor(Kind::modifierFlagsChanged, [this](const KeyEventMonitoring::KeyEvent& event) {
        handleModifierFlagsChanged(event);
        return false;
    });
    installMonitor(Kind::keyDown, [this](const KeyEventMonitoring::KeyEvent& event) { return handleKeyDown(event); });
    installMonitor(Kind::keyUp, [this](const KeyEventMonitoring::KeyEvent& event) { return handleKeyUp(event); });
}

void WelcomeShortcutRecorder::installMonitor(KeyEventMonitoring::Kind kind, KeyEventMonitoring::Handler handler)
{
    if (!m_monitors)
        return;
    if (const auto token = m_monitors->addLocalMonitor(kind, std::move(handler)))
        m_monitorTokens.push_back(*token);
}

void WelcomeShortcutRecorder::tearDownRecordingMonitors()
{
    for (const auto token : m_monitorTokens)
        m_monitors->removeMonitor(token);
    m_monitorTokens.clear();
    m_keysDownWhileListening.clear();
    m_liveModifiers = 0;
    m_liveKeyCode.reset();
}

void WelcomeShortcutRecorder::applyBindings()
{
    m_hotkeysSuspended = false;
    if (!m_hotkeys)
        return;
    m_hotkeys->resume({
        { HotkeyManager::Action::areaScreenshot, storedBinding(RecordingTarget::area) },
        { HotkeyManager::Action::showToolbar, storedBinding(RecordingTarget::toolbar) },
        { HotkeyManager::Action::toggleRecordingPause, AppPreferences::hotkeyBinding(Slot::recordingPause, m_preferences) },
        { HotkeyManager::Action::stopRecording, AppPreferences::hotkeyBinding(Slot::recordingStop, m_preferences) },
    });
}

void WelcomeShortcutRecorder::flashRow(RecordingTarget target)
{
    m_flashTarget = target;
    m_executor.postAfter(flashDuration, [this, alive = std::weak_ptr<int>(m_lifetime), target] {
        if (!alive.lock() || m_flashTarget != target)
            return;
        m_flashTarget.reset();
        m_didChange.emit();
    });
}

void WelcomeShortcutRecorder::handleModifierFlagsChanged(const KeyEventMonitoring::KeyEvent& event)
{
    if (!m_recording)
        return;
    m_liveModifiers = event.modifiers;
    if (m_liveModifiers == 0)
        m_liveKeyCode.reset();
    m_didChange.emit();
}

bool WelcomeShortcutRecorder::handleKeyDown(const KeyEventMonitoring::KeyEvent& event)
{
    if (!m_recording)
        return false;
    m_keysDownWhileListening.insert(event.keyCode);
    return handleShortcutRecordingKeyEvent(event);
}

bool WelcomeShortcutRecorder::handleKeyUp(const KeyEventMonitoring::KeyEvent& event)
{
    if (!m_recording || m_keysDownWhileListening.erase(event.keyCode) == 0)
        return false;
    return handleShortcutRecordingKeyEvent(event);
}

bool WelcomeShortcutRecorder::handleShortcutRecordingKeyEvent(const KeyEventMonitoring::KeyEvent& event)
{
    const RecordingTarget target = *m_recording;
    m_liveModifiers = event.modifiers;
    if (HotkeyBinding::isModifierVirtualKeyCode(event.keyCode))
        m_liveKeyCode.reset();
    else
        m_liveKeyCode = event.keyCode;

    if (event.keyCode == escapeKeyCode) {
        // Leaves the stored combination and a message shown before as they are.
        endRecording();
        return true;
    }

    const std::vector<HotkeyManager::Binding> others {
        storedBinding(otherTarget(target)),
        AppPreferences::hotkeyBinding(Slot::recordingPause, m_preferences),
        AppPreferences::hotkeyBinding(Slot::recordingStop, m_preferences),
    };
    const auto failure = HotkeyBindingRules::validationFailure(event.keyCode, m_liveModifiers, others);
    if (!failure) {
        m_errorMessage.reset();
        m_errorTarget.reset();
        store(target, { event.keyCode, m_liveModifiers });
        flashRow(target);
        endRecording();
        return true;
    }

    m_errorMessage = HotkeyBindingRules::localizedMessage(*failure, m_localizer);
    m_errorTarget = target;
    if (*failure == HotkeyBindingRules::ValidationFailure::conflict) {
        endRecording();
        return true;
    }
    // The slot keeps listening and shows the refused keys.
    m_didChange.emit();
    return true;
}

void WelcomeShortcutRecorder::store(RecordingTarget target, HotkeyManager::Binding binding)
{
    try {
        AppPreferences::setHotkeyBinding(binding, slotOf(target), m_preferences);
    } catch (const Error& error) {
        // The suite keeps the value in memory and writes it with its next change; the shortcut works now.
        log().error("Could not save the shortcut", { publicField("slot", rawValue(slotOf(target))), publicField("error", error.what()) });
    }
}

std::optional<std::string> WelcomeShortcutRecorder::shortcutsUnavailableReason() const
{
    return m_hotkeys ? m_hotkeys->unavailableReason() : std::nullopt;
}

}
