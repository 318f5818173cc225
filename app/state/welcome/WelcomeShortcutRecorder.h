#pragma once

#include "app/model/recording/HotkeyManagerAction.h"
#include "app/state/welcome/KeyEventMonitoring.h"
#include "platform/signal/Signal.h"
#include "platform/text/Localizer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrovane {

class HotkeyRegistering;
class MainExecutor;
class UserDefaults;

// The welcome flow's two shortcut slots, the area screenshot and showing the toolbar, and the
// listening that records a new combination for one of them. While a slot listens every global hot key
// is suspended, so typing a current combination reaches the slot instead of firing it, and key
// monitors feed the slot the live keys. A usable combination is stored under the slot's two
// preference keys and all four global hot keys are registered again at once. Every way out of
// listening removes the monitors and registers the hot keys again, this object going away included.
// Main thread only.
class WelcomeShortcutRecorder {
public:
    enum class RecordingTarget { area, toolbar };

    static constexpr std::uint32_t escapeKeyCode = 53;
    // How long a slot flashes after it took a new combination, in seconds.
    static constexpr double flashDuration = 0.36;

    // Without hot keys nothing is suspended or registered; the slots still record.
    WelcomeShortcutRecorder(UserDefaults& preferences, std::shared_ptr<HotkeyRegistering>, std::shared_ptr<KeyEventMonitoring>,
        MainExecutor&, const Localizer& = Localizer::shared());
    ~WelcomeShortcutRecorder();
    WelcomeShortcutRecorder(const WelcomeShortcutRecorder&) = delete;
    WelcomeShortcutRecorder& operator=(const WelcomeShortcutRecorder&) = delete;

    // After every operation and every key event handled; the views read the state afresh.
    const Signal<>& didChange() const { return m_didChange; }

    // What a slot shows: the stored combination's modifier names (Fn Super Ctrl Alt Shift) and key name while it
    // does not listen; while it does, nothing until a key is held, then the live keys ending in the
    // typed key's name or "…".
    std::vector<std::string> keyCapsDisplay(RecordingTarget) const;
    std::optional<RecordingTarget> recording() const { return m_recording; }
    bool isRecording(RecordingTarget target) const { return m_recording == target; }
    bool isFlashing(RecordingTarget target) const { return m_flashTarget == target; }
    // The last rejection's message, under the slot it belongs to.
    std::optional<std::string> errorMessage(RecordingTarget) const;
    // Why this desktop lets no application take global shortcuts; none where it does.
    std::optional<std::string> shortcutsUnavailableReason() const;
    std::uint32_t liveModifiers() const { return m_liveModifiers; }
    std::optional<std::uint32_t> liveKeyCode() const { return m_liveKeyCode; }
    // The slot's stored combination; the slot's default when a stored half is missing, of another
    // kind or outside 0…4294967295.
    HotkeyManager::Binding storedBinding(RecordingTarget) const;

    // A click on a slot: starts listening on it, moves listening to it from the other slot, or, on
    // the slot that listens, only stops listening. Clears a shown message.
    void toggleRecording(RecordingTarget);
    // Stores Control-Shift-4 and Control-Shift-5 and stops listening; a shown message stays.
    void resetShortcutsToDefault();
    // Stops any listening and registers the global hot keys again: for the step's continue action, a
    // step change and the welcome view going away.
    void endRecording();
    // Forgets a shown message, as leaving the step does.
    void clearError();

private:
    void startRecording();
    void tearDownRecordingMonitors();
    void applyBindings();
    void flashRow(RecordingTarget);
    void handleModifierFlagsChanged(const KeyEventMonitoring::KeyEvent&);
    bool handleKeyDown(const KeyEventMonitoring::KeyEvent&);
    bool handleKeyUp(const KeyEventMonitoring::KeyEvent&);
    bool handleShortcutRecordingKeyEvent(const KeyEventMonitoring::KeyEvent&);
    void store(RecordingTarget, HotkeyManager::Binding);
    void installMonitor(KeyEventMonitoring::Kind, KeyEventMonitoring::Handler);

    UserDefaults& m_preferences;
    std::shared_ptr<HotkeyRegistering> m_hotkeys;
    std::shared_ptr<KeyEventMonitoring> m_monitors;
    MainExecutor& m_executor;
    const Localizer& m_localizer;
    Signal<> m_didChange;

    std::optional<RecordingTarget> m_recording;
    std::vector<KeyEventMonitoring::Token> m_monitorTokens;
    std::uint32_t m_liveModifiers = 0;
    std::optional<std::uint32_t> m_liveKeyCode;
    // The keys that went down during this listening run. A key-up of any other key belongs to a
    // press that started the run (Return on a focused slot) and is not a combination typed into it.
    std::set<std::uint32_t> m_keysDownWhileListening;
    std::optional<std::string> m_errorMessage;
    std::optional<RecordingTarget> m_errorTarget;
    std::optional<RecordingTarget> m_flashTarget;
    bool m_hotkeysSuspended = false;
    // The flash's delayed clear runs only while this lives.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
};

}
