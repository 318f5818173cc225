#pragma once

#include "app/ui/home/microphone/MicrophoneInputPicker.h"
#include "platform/signal/Connection.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace kestrovane {

class DSSpinner;
class EnvironmentSettingsModel;
class SettingsFootnote;
class SettingsSwitch;

// The Default audio pane of the settings: whether new recordings capture system audio and the
// microphone, which microphone input they use, and whether they record keyboard shortcuts, with a note
// and a way to the desktop's settings while the microphone is refused or the input layer the keystroke
// tracker reads is missing. A view of its model, shown again after every change; each time the pane
// comes on screen the model reads the preferences and probes the permissions again. Main thread only.
class EnvironmentSettingsView final : public QWidget {
public:
    // Each opens the desktop's settings where the permission is granted; none opens nothing.
    struct SettingsPages {
        std::function<void()> openMicrophoneSettings;
        std::function<void()> openAccessibilitySettings;
    };

    // Every system this runs on can record a microphone, so this note is never shown.
    static constexpr const char* microphoneUnsupportedNote = "Microphone recording requires macOS 15 or later.";

    // Without arguments: the model's shared services, the standard preferences' microphone choice, and no
    // settings pages.
    EnvironmentSettingsView();
    EnvironmentSettingsView(std::shared_ptr<EnvironmentSettingsModel>, MicrophoneInputPicker::Sources, SettingsPages, QWidget* parent = nullptr);

    EnvironmentSettingsModel& model() const { return *m_model; }
    SettingsSwitch* systemAudioSwitch() const { return m_systemAudio; }
    SettingsSwitch* microphoneSwitch() const { return m_microphone; }
    DSSpinner* microphoneSpinner() const { return m_spinner; }
    SettingsSwitch* keystrokesSwitch() const { return m_keystrokes; }
    SettingsSwitch* recordingBarSwitch() const { return m_recordingBar; }
    MicrophoneInputPicker* microphonePicker() const { return m_picker; }
    // The notes while they show, else none.
    SettingsFootnote* microphoneNote() const;
    SettingsFootnote* accessibilityNote() const;

protected:
    void showEvent(QShowEvent*) override;

private:
    QWidget* makeSoundGroup(MicrophoneInputPicker::Sources);
    QWidget* makeKeystrokesGroup();
    QWidget* makeRecordingBarGroup();
    void refresh();

    std::shared_ptr<EnvironmentSettingsModel> m_model;
    SettingsPages m_pages;
    SettingsSwitch* m_systemAudio = nullptr;
    SettingsSwitch* m_microphone = nullptr;
    DSSpinner* m_spinner = nullptr;
    MicrophoneInputPicker* m_picker = nullptr;
    SettingsFootnote* m_microphoneNote = nullptr;
    SettingsSwitch* m_keystrokes = nullptr;
    SettingsSwitch* m_recordingBar = nullptr;
    SettingsFootnote* m_accessibilityNote = nullptr;
    Connection m_modelChange;
};

}
