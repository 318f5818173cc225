#include "app/ui/settings/EnvironmentSettingsView.h"

#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/SettingsDivider.h"
#include "app/ui/kit/DesignSystem/Components/SettingsFootnote.h"
#include "app/ui/kit/DesignSystem/Components/SettingsRow.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSection.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSectionGroup.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "app/ui/settings/EnvironmentSettingsModel.h"
#include "app/ui/settings/SettingsPaneStyle.h"
#include "app/ui/settings/SettingsSwitch.h"
#include "platform/defaults/UserDefaults.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

namespace kestrovane {

namespace {

SettingsFootnote* permissionNote(const char* message, const char* identifier, std::function<void()> open)
{
    return new SettingsFootnote(localizedText(message), SettingsAction { localizedText("Open Settings"), QString::fromUtf8(identifier), [open = std::move(open)] {
        if (open)
            open();
    } });
}

SettingsSwitch* settingSwitch(const char* title, const char* identifier)
{
    auto* toggle = new SettingsSwitch(localizedText(title));
    toggle->setObjectName(QString::fromUtf8(identifier));
    return toggle;
}

}

EnvironmentSettingsView::EnvironmentSettingsView()
    : EnvironmentSettingsView(EnvironmentSettingsModel::make(), MicrophoneInputPicker::Sources { .defaults = UserDefaults::standard() }, {})
{
}

EnvironmentSettingsView::EnvironmentSettingsView(std::shared_ptr<EnvironmentSettingsModel> model, MicrophoneInputPicker::Sources microphones,
    SettingsPages pages, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_pages(std::move(pages))
{
    setObjectName(QStringLiteral("settingsEnvironment"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SettingsPaneStyle::groupSpacing);
    layout->addWidget(makeSoundGroup(std::move(microphones)));
    layout->addWidget(makeKeystrokesGroup());
    layout->addWidget(makeRecordingBarGroup());
    layout->addStretch(1);
    m_modelChange = m_model->changed().connect([self = QPointer(this)] {
        if (self)
            self->refresh();
    });
    refresh();
}

QWidget* EnvironmentSettingsView::makeSoundGroup(MicrophoneInputPicker::Sources microphones)
{
    m_systemAudio = settingSwitch("Capture system audio by default", "settingsEnvironment_systemAudio");
    connect(m_systemAudio, &QAbstractButton::clicked, this, [this](bool checked) { m_model->setCapturesSystemAudio(checked); });

    m_microphone = settingSwitch("Capture microphone by default", "settingsEnvironment_microphone");
    // The switch shows the model's value: turning it on waits for the answer before it flips.
    connect(m_microphone, &QAbstractButton::clicked, this, [this](bool checked) {
        m_model->handleMicrophoneToggle(checked);
        refresh();
    });
    m_spinner = new DSSpinner(14);
    m_spinner->setObjectName(QStringLiteral("settingsEnvironment_microphoneProgress"));

    m_picker = new MicrophoneInputPicker(std::move(microphones));
    auto* inputNote = new SettingsFootnote(localizedText("Input changes apply to the next recording. Check the microphone level in the recording bar."), std::nullopt);
    m_microphoneNote = permissionNote("Allow microphone access in Settings to record voice audio.", "settingsEnvironment_openMicrophoneSettings",
        m_pages.openMicrophoneSettings);

    return new SettingsSectionGroup("Sound settings", std::nullopt,
        { new SettingsSection({
            new SettingsRow(SettingsPaneStyle::rowTitle("Capture system audio by default"), m_systemAudio, false),
            new SettingsDivider,
            new SettingsRow(SettingsPaneStyle::rowTitle("Capture microphone by default"), SettingsPaneStyle::trailingRow({ m_spinner, m_microphone }, 10), false),
            new SettingsRow(SettingsPaneStyle::rowTitle("Microphone input"), m_picker, false),
            inputNote,
            m_microphoneNote,
        }) });
}

QWidget* EnvironmentSettingsView::makeKeystrokesGroup()
{
    m_keystrokes = settingSwitch("Automatically record shortcuts", "settingsEnvironment_recordsKeystrokes");
    connect(m_keystrokes, &QAbstractButton::clicked, this, [this](bool checked) { m_model->setRecordsKeystrokes(checked); });
    m_accessibilityNote = permissionNote("Allow Accessibility access in Settings to record shortcuts.", "settingsEnvironment_openAccessibilitySettings",
        m_pages.openAccessibilitySettings);
    return new SettingsSectionGroup("Keystrokes",
        "Kestrovane automatically records supported shortcuts during Screen, Window, and Area recordings, including Super and Ctrl combinations, arrows, and "
        "function keys. Choose whether to show them in the editor. Turn this off to stop recording shortcuts. Plain typing and keystrokes from "
        "device recordings are not retained. Shortcut data stays in your local project and is not uploaded by Kestrovane.",
        { new SettingsSection({
            new SettingsRow(SettingsPaneStyle::rowTitle("Automatically record shortcuts"), m_keystrokes, false),
            m_accessibilityNote,
        }) });
}

QWidget* EnvironmentSettingsView::makeRecordingBarGroup()
{
    m_recordingBar = settingSwitch("Keep the recording bar on the recorded screen", "settingsEnvironment_keepsRecordingBarVisible");
    connect(m_recordingBar, &QAbstractButton::clicked, this, [this](bool checked) { m_model->setKeepsRecordingBarVisible(checked); });
    return new SettingsSectionGroup("Recording bar",
        "Where the desktop cannot leave Kestrovane\u2019s windows out of a recording (a Wayland desktop with one screen), the recording bar "
        "goes away while you record, and the countdown says how to stop. Keep it on the screen to have it in the recording too.",
        { new SettingsSection({
            new SettingsRow(SettingsPaneStyle::rowTitle("Keep the recording bar on the recorded screen"), m_recordingBar, false),
        }) });
}

void EnvironmentSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->refreshStoredState();
}

void EnvironmentSettingsView::refresh()
{
    const EnvironmentSettingsModel& model = *m_model;
    m_systemAudio->setChecked(model.capturesSystemAudio());
    m_microphone->setChecked(model.capturesMicrophone());
    m_microphone->setEnabled(!model.isRequestingMicrophonePermission());
    m_spinner->setVisible(model.isRequestingMicrophonePermission());
    m_microphoneNote->setVisible(model.showsMicrophoneNote());
    m_keystrokes->setChecked(model.recordsKeystrokes());
    m_recordingBar->setChecked(model.keepsRecordingBarVisible());
    m_accessibilityNote->setVisible(model.showsAccessibilityNote());
}

SettingsFootnote* EnvironmentSettingsView::microphoneNote() const
{
    return m_microphoneNote->isHidden() ? nullptr : m_microphoneNote;
}

SettingsFootnote* EnvironmentSettingsView::accessibilityNote() const
{
    return m_accessibilityNote->isHidden() ? nullptr : m_accessibilityNote;
}

}
