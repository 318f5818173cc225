#include "app/ui/settings/EnvironmentSettingsModel.h"

#include "app/state/menu/AppNotificationName.h"
#include "app/ui/settings/SettingsLog.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"

#include <string>

namespace kestrovane {

namespace {

void assign(PublishedProperty<bool>* property, bool value)
{
    if (property)
        property->set(value);
}

}

EnvironmentSettingsModel::Services EnvironmentSettingsModel::sharedServices()
{
    return {
        .preferences = UserDefaults::standard(),
        .recorder = {},
        .probe = {},
        .notifications = &NotificationCenter::defaultCenter(),
        .runInBackground = [](std::function<void()> work) { WorkerPool::shared().submit(std::move(work)); },
        .postToMain = [](std::function<void()> task) { MainExecutor::shared().post(std::move(task)); },
    };
}

std::shared_ptr<EnvironmentSettingsModel> EnvironmentSettingsModel::make(Services services)
{
    std::shared_ptr<EnvironmentSettingsModel> model(new EnvironmentSettingsModel(std::move(services)));
    model->observe();
    return model;
}

EnvironmentSettingsModel::EnvironmentSettingsModel(Services services)
    : m_services(std::move(services))
{
    const UserDefaults& preferences = *m_services.preferences;
    m_capturesSystemAudio = AppPreferences::capturesSystemAudio(preferences);
    m_capturesMicrophone = AppPreferences::capturesMicrophone(preferences);
    m_recordsKeystrokes = AppPreferences::recordsKeystrokes(preferences);
    m_keepsRecordingBarVisible = AppPreferences::keepsRecordingBarVisible(preferences);
}

void EnvironmentSettingsModel::observe()
{
    // A choice made elsewhere (the capture toolbar) or a permission changed in the desktop's settings
    // shows without reopening the pane.
    m_preferencesChange = m_services.preferences->didChange().connect([weak = weak_from_this()] {
        if (const auto model = weak.lock())
            model->refreshStoredState();
    });
    if (m_services.notifications) {
        m_activation = m_services.notifications->addObserver(AppNotificationName::applicationDidBecomeActive, [weak = weak_from_this()](const std::any&) {
            if (const auto model = weak.lock())
                model->refreshStoredState();
        });
    }
}

bool EnvironmentSettingsModel::showsMicrophoneNote() const
{
    return m_microphone && m_microphone->displayStatus == PermissionDisplayStatus::notAllowed;
}

bool EnvironmentSettingsModel::showsAccessibilityNote() const
{
    return m_recordsKeystrokes && m_accessibility && m_accessibility->displayStatus == PermissionDisplayStatus::notAllowed;
}

void EnvironmentSettingsModel::setCapturesSystemAudio(bool value)
{
    m_capturesSystemAudio = value;
    m_changed.emit();
    store(AppPreferences::Key::capturesSystemAudio, value);
    assign(m_services.recorder.capturesSystemAudio, value);
}

void EnvironmentSettingsModel::setRecordsKeystrokes(bool value)
{
    m_recordsKeystrokes = value;
    m_changed.emit();
    store(AppPreferences::Key::recordsKeystrokes, value);
    // The recorder's own observer starts or stops its keystroke tracking.
    assign(m_services.recorder.recordsKeystrokes, value);
}

void EnvironmentSettingsModel::setKeepsRecordingBarVisible(bool value)
{
    m_keepsRecordingBarVisible = value;
    m_changed.emit();
    store(AppPreferences::Key::keepsRecordingBarVisible, value);
}

void EnvironmentSettingsModel::handleMicrophoneToggle(bool value)
{
    if (!value) {
        m_capturesMicrophone = false;
        m_changed.emit();
        store(AppPreferences::Key::capturesMicrophone, false);
        assign(m_services.recorder.capturesMicrophone, false);
        refreshStoredState();
        return;
    }
    if (m_isRequesting)
        return;
    m_isRequesting = true;
    m_changed.emit();
    const auto& request = m_services.recorder.requestMicrophoneAccessIfNeeded;
    if (!request)
        return microphoneRequestEnded(MicrophonePermissionResult::unsupported);
    // Held strongly: the outcome is stored and given to the recorder even when the pane has closed.
    request([model = shared_from_this()](MicrophonePermissionResult result) { model->microphoneRequestEnded(result); });
}

void EnvironmentSettingsModel::microphoneRequestEnded(MicrophonePermissionResult result)
{
    m_isRequesting = false;
    const bool granted = result == MicrophonePermissionResult::granted;
    m_capturesMicrophone = granted;
    m_changed.emit();
    store(AppPreferences::Key::capturesMicrophone, granted);
    assign(m_services.recorder.capturesMicrophone, granted);
    refreshStoredState();
}

void EnvironmentSettingsModel::refreshStoredState()
{
    auto probe = [probe = m_services.probe] {
        return Readings { probe.microphone(), probe.accessibilityStatus() == PermissionDisplayStatus::allowed };
    };
    if (!m_services.runInBackground || !m_services.postToMain)
        return applyRefresh(probe());
    // The sound server may take its time to answer, or not answer at all: never on the main thread.
    m_services.runInBackground([probe, post = m_services.postToMain, weak = weak_from_this()] {
        const Readings readings = probe();
        post([weak, readings] {
            if (const auto model = weak.lock())
                model->applyRefresh(readings);
        });
    });
}

void EnvironmentSettingsModel::applyRefresh(const Readings& readings)
{
    const UserDefaults& preferences = *m_services.preferences;
    m_capturesSystemAudio = AppPreferences::capturesSystemAudio(preferences);
    m_recordsKeystrokes = AppPreferences::recordsKeystrokes(preferences);
    m_keepsRecordingBarVisible = AppPreferences::keepsRecordingBarVisible(preferences);
    m_accessibility = AccessibilityPermissionStatus::from(readings.accessibilityTrusted);
    const MicrophonePermissionStatus microphone = MicrophonePermissionStatus::from(readings.microphone);
    const bool stored = AppPreferences::capturesMicrophone(preferences);
    // Only a refusal turns the user's choice off; a sound server that is not there yet (restarting at
    // login) keeps it, with the recorder's microphone off until the server answers.
    const bool kept = stored && microphone.displayStatus != PermissionDisplayStatus::notAllowed;
    // Written only when it differs, so the change notice of this write finds nothing more to write.
    if (kept != stored)
        store(AppPreferences::Key::capturesMicrophone, kept);
    m_capturesMicrophone = kept;
    const bool recorderFlag = kept && microphone.displayStatus == PermissionDisplayStatus::allowed;
    if (auto* flag = m_services.recorder.capturesMicrophone; flag && flag->get() != recorderFlag)
        flag->set(recorderFlag);
    m_microphone = microphone;
    m_changed.emit();
}

void EnvironmentSettingsModel::store(AppPreferences::Key key, bool value)
{
    try {
        m_services.preferences->set(std::string(rawValue(key)), value);
    } catch (const std::exception& error) {
        // The suite keeps the value in memory and writes it with its next successful change.
        settingsLog().error("Storing a default-audio setting failed: %{private}s", { privateField("error", error.what()) });
    }
}

}
