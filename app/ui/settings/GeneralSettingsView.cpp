#include "app/ui/settings/GeneralSettingsView.h"

#include "app/model/project/AppPreferences.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/SettingsDivider.h"
#include "app/ui/kit/DesignSystem/Components/SettingsRow.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSection.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSectionGroup.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "app/ui/settings/FilenameSettingsSection.h"
#include "app/ui/settings/SettingsPaneStyle.h"
#include "app/ui/settings/SettingsSwitch.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/ExpectedModalAppHangScope.h"
#include "app/ui/settings/SettingsLog.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>

namespace kestrovane {

namespace {

// A path shown in at most two lines at the width, shortened in its middle when it needs more.
class SaveFolderLabel final : public QLabel {
public:
    SaveFolderLabel()
    {
        SettingsPaneStyle::valueText(*this);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setMinimumWidth(80);
    }

    void setPath(const QString& path)
    {
        m_path = path;
        setAccessibleName(path);
        setToolTip(path);
        refit();
    }
    const QString& path() const { return m_path; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        refit();
    }

private:
    void refit()
    {
        const QFontMetrics metrics(font());
        const int width = std::max(1, contentsRect().width());
        if (metrics.horizontalAdvance(m_path) <= width) {
            setText(m_path);
            return;
        }
        const QString shortened = metrics.elidedText(m_path, Qt::ElideMiddle, 2 * width - metrics.averageCharWidth());
        qsizetype split = shortened.size();
        while (split > 1 && metrics.horizontalAdvance(shortened.left(split)) > width)
            --split;
        setText(shortened.left(split) + QLatin1Char('\n') + metrics.elidedText(shortened.mid(split), Qt::ElideMiddle, width));
    }

    QString m_path;
};

std::optional<std::filesystem::path> chooseFolderWithDialog(QWidget& parent)
{
    QFileDialog dialog(&parent, localizedText("Choose a folder for captures"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, localizedText("Select"));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

}

std::string abbreviatedPath(const std::filesystem::path& path, const std::filesystem::path& home)
{
    const std::string text = path.string();
    std::string homeText = home.string();
    while (homeText.size() > 1 && homeText.back() == '/')
        homeText.pop_back();
    if (homeText.empty() || homeText == "/")
        return text;
    if (text == homeText || text == homeText + "/")
        return "~/";
    if (text.starts_with(homeText + "/"))
        return "~/" + text.substr(homeText.size() + 1);
    return text;
}

struct GeneralSettingsView::ProbeResults {
    bool preflight = false;
    DeviceAccess microphone = DeviceAccess::unavailable;
    DeviceAccess camera = DeviceAccess::unavailable;
    bool inputEvents = false;
    // The desktop keeps clicks and keystrokes from every application (Wayland): nothing to grant.
    bool inputWithheld = false;
};

GeneralSettingsView::Services GeneralSettingsView::sharedServices()
{
    return {
        .preferences = UserDefaults::standard(),
        .probe = {},
        .recorderPermissionStatus = {},
        .loginItem = LoginItem(),
        .chooseFolder = &chooseFolderWithDialog,
        .openSettings = {},
        .requestScreenCapture = {},
        .screenCaptureUnavailableReason = {},
        .modalScope = &CrashReporter::expectedModalScope(),
        .notifications = &NotificationCenter::defaultCenter(),
        .mainExecutor = &MainExecutor::shared(),
        .runInBackground = [](std::function<void()> work) { WorkerPool::shared().submit(std::move(work)); },
        .homeDirectory = &Paths::homeDirectory,
        .now = {},
    };
}

const char* GeneralSettingsView::identifierWord(Permission permission)
{
    switch (permission) {
    case Permission::screenRecording:
        return "screenRecording";
    case Permission::microphone:
        return "microphone";
    case Permission::camera:
        return "camera";
    case Permission::accessibility:
        return "accessibility";
    }
    return "accessibility";
}

std::string GeneralSettingsView::title(Permission permission)
{
    switch (permission) {
    case Permission::screenRecording:
        return "Screen Recording";
    case Permission::microphone:
        return "Microphone";
    case Permission::camera:
        return "Camera";
    case Permission::accessibility:
        return "Accessibility";
    }
    return {};
}

GeneralSettingsView::GeneralSettingsView(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("settingsGeneral"));
    readSaveDirectory();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SettingsPaneStyle::groupSpacing);
    layout->addWidget(makeGlobalGroup());
    layout->addWidget(makePermissionsGroup());
    m_filenames = new FilenameSettingsSection(m_services.preferences, m_services.now);
    layout->addWidget(m_filenames);
    layout->addStretch(1);
    showSaveDirectory();
    // Until the first probe answers the rows say nothing rather than something untrue.
    for (const PermissionRow& row : m_permissionRows)
        row.openSettings->hide();
    if (m_services.notifications) {
        m_activation = m_services.notifications->addObserver(AppNotificationName::applicationDidBecomeActive, [self = QPointer(this)](const std::any&) {
            if (self)
                self->refreshPermissions(false);
        });
    }
    refreshPermissions(true);
}

QWidget* GeneralSettingsView::makeGlobalGroup()
{
    m_launchAtLogin = new SettingsSwitch(localizedText("Launch at login"));
    m_launchAtLogin->setObjectName(QStringLiteral("settingsGeneral_launchAtLogin"));
    m_launchAtLogin->setChecked(m_services.loginItem.isEnabled());
    // A click is the user's change; putting the switch back after a failure is not, and runs nothing.
    connect(m_launchAtLogin, &QAbstractButton::clicked, this, [this](bool checked) { launchAtLoginChanged(checked); });

    auto* label = new SaveFolderLabel;
    label->setObjectName(QStringLiteral("settingsGeneral_saveDirectory"));
    m_saveDirectoryLabel = label;
    auto* change = SettingsPaneStyle::textButton(localizedText("Change…"));
    change->setObjectName(QStringLiteral("settingsGeneral_changeSaveDirectory"));
    connect(change, &QAbstractButton::clicked, this, [this] { chooseSaveDirectory(); });
    QWidget* saveTo = SettingsPaneStyle::fillingRow(label, change, 10);

    return new SettingsSectionGroup("Global settings", std::nullopt,
        { new SettingsSection({
            new SettingsRow(SettingsPaneStyle::rowTitle("Launch at login"), m_launchAtLogin, false),
            new SettingsDivider,
            new SettingsRow(SettingsPaneStyle::rowTitle("Save to"), saveTo, true),
        }) });
}

QWidget* GeneralSettingsView::makePermissionsGroup()
{
    std::vector<QWidget*> rows;
    for (const Permission permission : allPermissions) {
        const QString word = QString::fromUtf8(identifierWord(permission));
        PermissionRow& row = m_permissionRows[static_cast<std::size_t>(permission)];
        row.status = new QLabel;
        row.status->setTextFormat(Qt::PlainText);
        row.status->setFont(DS::Typography::label());
        row.status->setObjectName(QStringLiteral("settingsGeneral_") + word + QStringLiteral("_status"));
        const bool asksTheDesktop = permission == Permission::screenRecording && m_services.requestScreenCapture;
        // The desktop's dialog asks again after a refusal: there are no settings to send the user to.
        row.openSettings = SettingsPaneStyle::textButton(localizedText(asksTheDesktop ? "Allow" : "Open Settings"));
        row.openSettings->setObjectName(QStringLiteral("settingsGeneral_") + word + QStringLiteral("_openSettings"));
        connect(row.openSettings, &QAbstractButton::clicked, this, [this, permission] { openSettingsClicked(permission); });
        if (!rows.empty())
            rows.push_back(new SettingsDivider);
        QWidget* label = SettingsPaneStyle::rowTitle(title(permission));
        if (permission == Permission::screenRecording) {
            m_screenRecordingNote = new QLabel;
            m_screenRecordingNote->setTextFormat(Qt::PlainText);
            m_screenRecordingNote->setWordWrap(true);
            m_screenRecordingNote->setFont(DS::Typography::caption());
            m_screenRecordingNote->setObjectName(QStringLiteral("settingsGeneral_") + word + QStringLiteral("_note"));
            SettingsPaneStyle::useColor(*m_screenRecordingNote, DS::Colors::System::secondaryLabel);
            m_screenRecordingNote->hide();
            auto* column = new QWidget;
            auto* texts = new QVBoxLayout(column);
            texts->setContentsMargins(0, 0, 0, 0);
            texts->setSpacing(2);
            texts->addWidget(label);
            texts->addWidget(m_screenRecordingNote);
            label = column;
        }
        rows.push_back(new SettingsRow(label, SettingsPaneStyle::trailingRow({ row.status, row.openSettings }, 10), false));
    }
    return new SettingsSectionGroup("Permissions", std::nullopt, { new SettingsSection(rows) });
}

bool GeneralSettingsView::launchAtLogin() const
{
    return m_launchAtLogin->isChecked();
}

void GeneralSettingsView::launchAtLoginChanged(bool enabled)
{
    try {
        if (enabled)
            m_services.loginItem.registerItem();
        else
            m_services.loginItem.unregisterItem();
    } catch (const std::exception& error) {
        const Error* ours = dynamic_cast<const Error*>(&error);
        settingsLog().error("Launch at Login failed: %s", { privateField("error", ours ? ours->message() : std::string(error.what())) });
        m_launchAtLogin->setChecked(m_services.loginItem.isEnabled());
    }
}

void GeneralSettingsView::chooseSaveDirectory()
{
    if (!m_services.chooseFolder)
        return;
    std::optional<std::filesystem::path> chosen;
    if (m_services.modalScope)
        chosen = m_services.modalScope->run([&] { return m_services.chooseFolder(*this); });
    else
        chosen = m_services.chooseFolder(*this);
    if (!chosen)
        return;
    try {
        AppPreferences::setScreenshotSaveDirectory(*chosen, *m_services.preferences);
    } catch (const std::exception& error) {
        // The suite keeps the folder in memory and writes it with its next successful change.
        settingsLog().error("Storing the save folder failed: %{private}s", { privateField("error", error.what()) });
    }
    m_saveDirectory = *chosen;
    m_missingDefault.reset();
    showSaveDirectory();
}

// The folder screenshots actually go to, which is the home folder while the Pictures folder is missing.
void GeneralSettingsView::readSaveDirectory()
{
    auto destination = AppPreferences::screenshotSaveFolder(*m_services.preferences);
    m_saveDirectory = std::move(destination.folder);
    m_missingDefault = std::move(destination.missingDefault);
}

void GeneralSettingsView::showSaveDirectory()
{
    const auto home = m_services.homeDirectory ? m_services.homeDirectory() : Paths::homeDirectory();
    auto* label = static_cast<SaveFolderLabel*>(m_saveDirectoryLabel);
    label->setPath(QString::fromStdString(abbreviatedPath(m_saveDirectory, home)));
    if (m_missingDefault) {
        const auto& localizer = Localizer::shared();
        label->setToolTip(QString::fromStdString(fillPlaceholders(
            localizer.localizedString("Screenshots are saved in your home folder “%@”, because your Pictures folder “%@” doesn’t exist."),
            { abbreviatedPath(m_saveDirectory, home), abbreviatedPath(*m_missingDefault, home) })));
    }
}

void GeneralSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    readSaveDirectory();
    showSaveDirectory();
    refreshPermissions(false);
}

void GeneralSettingsView::refreshPermissions(bool atCreation)
{
    if (!m_services.mainExecutor || !m_services.runInBackground)
        return;
    // The probes may wait on a display or a sound server: off the main thread, delivered back to it, and
    // dropped there when the pane has gone meanwhile.
    auto work = [probe = m_services.probe, executor = m_services.mainExecutor, self = QPointer(this), atCreation] {
        ProbeResults results;
        results.preflight = probe.canCaptureScreen();
        results.microphone = probe.microphone();
        results.inputEvents = probe.accessibilityStatus() == PermissionDisplayStatus::allowed;
        results.inputWithheld = probe.withholdsInput();
        results.camera = probe.camera();
        executor->post([self, results, atCreation] {
            if (self)
                self->applyProbeResults(results, atCreation);
        });
    };
    m_services.runInBackground(std::move(work));
}

void GeneralSettingsView::applyProbeResults(const ProbeResults& results, bool atCreation)
{
    const auto recorder = m_services.recorderPermissionStatus ? m_services.recorderPermissionStatus() : ScreenRecorderControl::PermissionStatus::notDetermined;
    m_screenRecording = atCreation ? ScreenRecordingPermissionStatus::atCreation(results.preflight)
                                   : ScreenRecordingPermissionStatus::atRefresh(results.preflight, recorder);
    if (m_services.screenCaptureUnavailableReason && m_services.screenCaptureUnavailableReason())
        m_screenRecording = { PermissionDisplayStatus::unavailable, ScreenRecorderControl::PermissionStatus::notDetermined };
    m_microphone = MicrophonePermissionStatus::from(results.microphone);
    m_accessibility = results.inputWithheld ? AccessibilityPermissionStatus { PermissionDisplayStatus::unavailable }
                                            : AccessibilityPermissionStatus::from(results.inputEvents);
    m_camera = CameraPermissionStatus::from(results.camera);
    for (const Permission permission : allPermissions)
        showPermission(permission, displayStatus(permission));
    showScreenRecordingNote();
}

void GeneralSettingsView::showScreenRecordingNote()
{
    std::optional<std::string> note;
    if (m_screenRecording.displayStatus == PermissionDisplayStatus::unavailable && m_services.screenCaptureUnavailableReason)
        note = m_services.screenCaptureUnavailableReason();
    else if (m_screenRecording.displayStatus == PermissionDisplayStatus::notAllowed && m_services.requestScreenCapture)
        note = localizedText(ScreenRecordingPermissionStatus::refusedByTheDesktopNote).toStdString();
    m_screenRecordingNote->setText(note ? QString::fromStdString(*note) : QString());
    m_screenRecordingNote->setVisible(note.has_value());
}

void GeneralSettingsView::openSettingsClicked(Permission permission)
{
    if (permission == Permission::screenRecording && m_services.requestScreenCapture) {
        // The answer is read as soon as it is published.
        m_services.requestScreenCapture([self = QPointer(this)] {
            if (self)
                self->refreshPermissions(false);
        });
        return;
    }
    if (m_services.openSettings)
        m_services.openSettings(permission);
}

PermissionDisplayStatus GeneralSettingsView::displayStatus(Permission permission) const
{
    switch (permission) {
    case Permission::screenRecording:
        return m_screenRecording.displayStatus;
    case Permission::microphone:
        return m_microphone.displayStatus;
    case Permission::camera:
        return m_camera.displayStatus;
    case Permission::accessibility:
        return m_accessibility.displayStatus;
    }
    return PermissionDisplayStatus::unavailable;
}

void GeneralSettingsView::showPermission(Permission permission, PermissionDisplayStatus status)
{
    const PermissionRow& row = m_permissionRows[static_cast<std::size_t>(permission)];
    row.status->setText(localizedText(std::string(permissionStatusText(status)).c_str()));
    DS::Colors::System color = DS::Colors::System::label;
    switch (tint(status)) {
    case PermissionTint::label:
        color = DS::Colors::System::label;
        break;
    case PermissionTint::red:
        color = DS::Colors::System::red;
        break;
    case PermissionTint::orange:
        color = DS::Colors::System::orange;
        break;
    case PermissionTint::secondaryLabel:
        color = DS::Colors::System::secondaryLabel;
        break;
    }
    SettingsPaneStyle::useColor(*row.status, color);
    row.openSettings->setVisible(offersSettings(status));
}

QLabel* GeneralSettingsView::statusLabel(Permission permission) const
{
    return m_permissionRows[static_cast<std::size_t>(permission)].status;
}

DSButton* GeneralSettingsView::openSettingsButton(Permission permission) const
{
    return m_permissionRows[static_cast<std::size_t>(permission)].openSettings;
}

}
