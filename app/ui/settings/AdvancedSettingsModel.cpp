#include "app/ui/settings/AdvancedSettingsModel.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/error/ErrorCaseName.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "app/ui/settings/SettingsLog.h"
#include "platform/log/Log.h"
#include "platform/text/ByteCountFormatter.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

bool storedFlag(const UserDefaults& preferences, const char* key)
{
    return preferences.boolValue(key).value_or(true);
}

}

// Gives the clean-up gate back when the deletion ends, whichever way: the last step finishing, a step
// that throws, or a task dropped on the way. On the main thread, where the gate lives.
class AdvancedSettingsModel::DeletionGuard {
public:
    explicit DeletionGuard(std::shared_ptr<AdvancedSettingsModel> model)
        : m_model(std::move(model))
    {
    }
    ~DeletionGuard()
    {
        auto model = std::move(m_model);
        MainExecutor& executor = *model->m_services.mainExecutor;
        if (executor.isCurrent())
            model->finishDeletion();
        else
            executor.post([model] { model->finishDeletion(); });
    }
    DeletionGuard(const DeletionGuard&) = delete;
    DeletionGuard& operator=(const DeletionGuard&) = delete;

    AdvancedSettingsModel& model() const { return *m_model; }

private:
    std::shared_ptr<AdvancedSettingsModel> m_model;
};

AdvancedSettingsModel::Services AdvancedSettingsModel::standardServices()
{
    return {
        .preferences = UserDefaults::standard(),
        .gate = {},
        .makeStore = [] { return TemporaryRecordingStore(); },
        .protectedRecordingURLs = {},
        .isTextRecognitionSuspended = {},
        .resetTextRecognition = {},
        .scheduleHistoryCleanup = {},
        .applyReportingPreference = {},
        .sendsReports = false,
        .mainExecutor = &MainExecutor::shared(),
        .runInBackground = [](std::function<void()> work) { WorkerPool::shared().submit(std::move(work)); },
    };
}

std::shared_ptr<AdvancedSettingsModel> AdvancedSettingsModel::make(Services services)
{
    std::shared_ptr<AdvancedSettingsModel> model(new AdvancedSettingsModel(std::move(services)));
    if (model->m_services.gate.changed) {
        model->m_stateObservation = model->m_services.gate.changed->connect([weak = std::weak_ptr(model)] {
            if (auto model = weak.lock())
                model->recordingStateChanged();
        });
    }
    return model;
}

AdvancedSettingsModel::AdvancedSettingsModel(Services services)
    : m_services(std::move(services))
{
    m_retention = AppPreferences::screenshotHistoryRetention(*m_services.preferences);
    m_isOCRSuspended = m_services.isTextRecognitionSuspended && m_services.isTextRecognitionSuspended();
    m_wasOccupied = m_services.gate.isRecordingLifecycleOccupied && m_services.gate.isRecordingLifecycleOccupied();
}

void AdvancedSettingsModel::appear()
{
    m_retention = AppPreferences::screenshotHistoryRetention(*m_services.preferences);
    m_isOCRSuspended = m_services.isTextRecognitionSuspended && m_services.isTextRecognitionSuspended();
    m_changed.emit();
    reloadUsage();
}

bool AdvancedSettingsModel::textRecognitionEnabled() const
{
    return storedFlag(*m_services.preferences, textRecognitionKey);
}

void AdvancedSettingsModel::setTextRecognitionEnabled(bool enabled)
{
    if (enabled == textRecognitionEnabled())
        return;
    m_services.preferences->set(textRecognitionKey, enabled);
    if (enabled)
        resetTextRecognition();
    else
        m_changed.emit();
}

void AdvancedSettingsModel::resetTextRecognition()
{
    if (m_services.resetTextRecognition)
        m_services.resetTextRecognition();
    m_isOCRSuspended = false;
    m_changed.emit();
}

void AdvancedSettingsModel::setRetention(Retention retention)
{
    m_retention = retention;
    m_services.preferences->set(std::string(rawValue(AppPreferences::Key::screenshotHistoryRetentionDays)), static_cast<std::int64_t>(retention));
    if (m_services.scheduleHistoryCleanup)
        m_services.scheduleHistoryCleanup(retention);
    m_changed.emit();
}

bool AdvancedSettingsModel::reportingEnabled() const
{
    return storedFlag(*m_services.preferences, reportingKey);
}

void AdvancedSettingsModel::setReportingEnabled(bool enabled)
{
    if (enabled == reportingEnabled())
        return;
    // The suite writes every change through to its file at once, so the value is on disk for the next
    // launch when this returns.
    m_services.preferences->set(reportingKey, enabled);
    if (m_services.applyReportingPreference)
        m_services.applyReportingPreference(enabled);
    m_changed.emit();
}

bool AdvancedSettingsModel::isCleanupDisabled() const
{
    const auto& gate = m_services.gate;
    return m_isRefreshing || m_isDeleting || (gate.isCleanupInProgress && gate.isCleanupInProgress())
        || (gate.isRecordingLifecycleOccupied && gate.isRecordingLifecycleOccupied()) || m_usage.fileCount == 0;
}

std::string AdvancedSettingsModel::summary() const
{
    const Localizer& localizer = Localizer::shared();
    const std::string bytes = m_usage.totalBytes == 0 ? localizer.localizedString("Zero KB") : ByteCountFormatter {}.text(m_usage.totalBytes);
    return fillPlaceholders(localizer.localizedString("%@ across %lld recordings"), { bytes, std::to_string(m_usage.fileCount) });
}

void AdvancedSettingsModel::recordingStateChanged()
{
    const bool occupied = m_services.gate.isRecordingLifecycleOccupied && m_services.gate.isRecordingLifecycleOccupied();
    if (m_wasOccupied && !occupied)
        m_showsBlockedNotice = false;
    m_wasOccupied = occupied;
    m_changed.emit();
}

void AdvancedSettingsModel::reloadUsage()
{
    if (m_isRefreshing)
        return;
    m_isRefreshing = true;
    m_changed.emit();
    readUsage([](AdvancedSettingsModel& model) {
        model.m_isRefreshing = false;
        model.m_changed.emit();
    });
}

void AdvancedSettingsModel::readUsage(std::function<void(AdvancedSettingsModel&)> then)
{
    auto deliver = [model = shared_from_this(), then = std::move(then)](std::optional<TemporaryRecordingStore::Usage> usage, std::exception_ptr failure) {
        if (failure) {
            // Shown as no recordings, so nothing can be deleted on a reading that failed.
            settingsLog().error("Temporary recording usage could not be read: %{private}s", { privateField("error", plainDescription(failure)) });
        }
        model->m_usage = usage.value_or(TemporaryRecordingStore::Usage {});
        then(*model);
    };
    m_services.runInBackground([makeStore = m_services.makeStore, executor = m_services.mainExecutor, deliver = std::move(deliver)]() mutable {
        std::optional<TemporaryRecordingStore::Usage> usage;
        std::exception_ptr failure;
        try {
            usage = makeStore().usage();
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([deliver = std::move(deliver), usage, failure]() mutable { deliver(usage, failure); });
    });
}

void AdvancedSettingsModel::deleteTemporaryRecordingsNow()
{
    if (m_isDeleting)
        return;
    if (!m_services.gate.acquireCleanupGate || !m_services.gate.acquireCleanupGate()) {
        if (m_services.gate.isRecordingLifecycleOccupied && m_services.gate.isRecordingLifecycleOccupied()) {
            m_showsBlockedNotice = true;
            m_changed.emit();
        }
        return;
    }
    m_showsBlockedNotice = false;
    m_isDeleting = true;
    m_changed.emit();
    auto guard = std::make_shared<DeletionGuard>(shared_from_this());
    std::vector<std::filesystem::path> kept;
    try {
        if (m_services.protectedRecordingURLs)
            kept = m_services.protectedRecordingURLs();
    } catch (...) {
        // Without the list nothing may go: only the usage is read again.
        deletionEnded(std::current_exception(), std::move(guard));
        return;
    }
    m_services.runInBackground([makeStore = m_services.makeStore, executor = m_services.mainExecutor, kept = std::move(kept), guard]() mutable {
        std::exception_ptr failure;
        try {
            makeStore().deleteAllTemporaryRecordings(kept);
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([guard = std::move(guard), failure]() mutable {
            AdvancedSettingsModel& model = guard->model();
            model.deletionEnded(failure, std::move(guard));
        });
    });
}

void AdvancedSettingsModel::deletionEnded(std::exception_ptr failure, std::shared_ptr<DeletionGuard> guard)
{
    if (failure)
        settingsLog().error("Temporary recording cleanup failed: %{private}s", { privateField("error", plainDescription(failure)) });
    // The gate stays held through the usage read that follows; the guard gives it back after it.
    readUsage([guard = std::move(guard)](AdvancedSettingsModel& model) mutable {
        model.m_changed.emit();
        guard.reset();
    });
}

void AdvancedSettingsModel::finishDeletion()
{
    m_isDeleting = false;
    if (m_services.gate.releaseCleanupGate)
        m_services.gate.releaseCleanupGate();
    m_changed.emit();
}

}
