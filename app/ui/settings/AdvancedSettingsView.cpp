#include "app/ui/settings/AdvancedSettingsView.h"

#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/SettingsDivider.h"
#include "app/ui/kit/DesignSystem/Components/SettingsFootnote.h"
#include "app/ui/kit/DesignSystem/Components/SettingsHelpLabel.h"
#include "app/ui/kit/DesignSystem/Components/SettingsNotice.h"
#include "app/ui/kit/DesignSystem/Components/SettingsRow.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSection.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSectionGroup.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "app/ui/settings/AdvancedSettingsModel.h"
#include "app/ui/settings/SettingsPaneStyle.h"
#include "app/ui/settings/SettingsSwitch.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPointer>

#include <array>
#include <utility>

namespace kestrovane {

namespace {

using Retention = AdvancedSettingsModel::Retention;

// The menu's choices, in the order of the retention's cases.
constexpr std::array<std::pair<Retention, const char*>, 3> retentionChoices { {
    { Retention::sevenDays, "7 days" },
    { Retention::thirtyDays, "30 days" },
    { Retention::never, "Never" },
} };

constexpr const char* warningIcon = "exclamationmark.triangle.fill";

}

AdvancedSettingsView::AdvancedSettingsView(std::shared_ptr<AdvancedSettingsModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("settingsAdvanced"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SettingsPaneStyle::groupSpacing);
    layout->addWidget(makeScreenshotsGroup());
    layout->addWidget(makeTemporaryStorageGroup());
    layout->addWidget(makeDiagnosticsGroup());
    layout->addStretch(1);
    m_modelChange = m_model->changed().connect([self = QPointer(this)] {
        if (self)
            self->refresh();
    });
    refresh();
}

QWidget* AdvancedSettingsView::makeScreenshotsGroup()
{
    m_textRecognition = new SettingsSwitch(localizedText("Screenshot text recognition"));
    m_textRecognition->setObjectName(QStringLiteral("settingsAdvanced_textRecognition"));
    connect(m_textRecognition, &QAbstractButton::clicked, this, [this](bool checked) { m_model->setTextRecognitionEnabled(checked); });
    m_textRecognitionNotice = new SettingsNotice(localizedText("Text recognition was turned off automatically after repeated errors."), warningIcon,
        DS::Tone::warning, SettingsNotice::Placement::underRow,
        SettingsAction { localizedText("Reset and try again"), std::nullopt, [this] { m_model->resetTextRecognition(); } });
    m_textRecognitionNotice->setObjectName(QStringLiteral("settingsAdvanced_textRecognitionNotice"));

    m_history = new QComboBox;
    m_history->setObjectName(QStringLiteral("settingsAdvanced_screenshotHistory"));
    m_history->setAccessibleName(localizedText("Screenshot history"));
    m_history->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_history->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (const auto& [retention, title] : retentionChoices)
        m_history->addItem(localizedText(title));
    connect(m_history, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < retentionChoices.size())
            m_model->setRetention(retentionChoices[static_cast<std::size_t>(index)].first);
    });

    return new SettingsSectionGroup("Screenshots", std::nullopt,
        { new SettingsSection({
            new SettingsRow(new SettingsHelpLabel("Screenshot text recognition",
                                "Detects text in screenshots so you can copy it. Runs in an isolated helper process."),
                m_textRecognition, false),
            m_textRecognitionNotice,
            new SettingsDivider,
            new SettingsRow(new SettingsHelpLabel("Screenshot history",
                                "Choose how long screenshot history is kept locally before old screenshots are removed."),
                m_history, false),
        }) });
}

QWidget* AdvancedSettingsView::makeTemporaryStorageGroup()
{
    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("settingsAdvanced_temporaryStorageUsage"));
    SettingsPaneStyle::valueText(*m_summary);
    m_summary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_spinner = new DSSpinner(16);
    m_spinner->setObjectName(QStringLiteral("settingsAdvanced_cleanupProgress"));
    m_delete = SettingsPaneStyle::textButton(localizedText("Delete temporary recordings now"), DS::Colors::System::red);
    m_delete->setObjectName(QStringLiteral("settingsAdvanced_deleteTemporaryRecordings"));
    connect(m_delete, &QAbstractButton::clicked, this, [model = m_model] { model->deleteTemporaryRecordingsNow(); });

    m_blockedNotice = new SettingsNotice(localizedText("Temporary recordings can’t be deleted while a recording is in progress."), warningIcon,
        DS::Tone::warning, SettingsNotice::Placement::underRow, std::nullopt);
    m_blockedNotice->setObjectName(QStringLiteral("settingsAdvanced_recordingBlockedNotice"));

    return new SettingsSectionGroup("Temporary storage", std::nullopt,
        { new SettingsSection({
            new SettingsRow(new SettingsHelpLabel("Temporary storage usage",
                                "Shows the amount of temporary recordings stored locally. Unsaved recordings are removed after 30 days or when "
                                "storage exceeds 20 GB."),
                m_summary, false),
            new SettingsDivider,
            new SettingsRow(new SettingsHelpLabel("Cleanup",
                                "Delete temporary recordings stored on this computer. Use this before uninstalling, or when you want to clear "
                                "local capture data."),
                SettingsPaneStyle::trailingRow({ m_spinner, m_delete }, 10), false),
            m_blockedNotice,
        }) });
}

QWidget* AdvancedSettingsView::makeDiagnosticsGroup()
{
    m_reporting = new SettingsSwitch(localizedText("Send crash and stability reports"));
    m_reporting->setObjectName(QStringLiteral("settingsAdvanced_diagnosticsReportingToggle"));
    m_reporting->setEnabled(m_model->sendsReports());
    connect(m_reporting, &QAbstractButton::clicked, this, [this](bool checked) { m_model->setReportingEnabled(checked); });
    QString footnote = localizedText(
        "Helps fix crashes and hangs. Reports contain diagnostics only, never what you capture or edit. Changes take effect at next launch.");
    // A build without a reporting endpoint records and sends nothing, whatever the switch says.
    if (!m_model->sendsReports())
        footnote += QLatin1Char(' ') + localizedText("This build of Kestrovane sends no reports.");
    auto* note = new SettingsFootnote(footnote, std::nullopt);
    note->setObjectName(QStringLiteral("settingsAdvanced_diagnosticsFootnote"));
    return new SettingsSectionGroup("Diagnostics", std::nullopt,
        { new SettingsSection({
            new SettingsRow(SettingsPaneStyle::rowTitle("Send crash and stability reports"), m_reporting, false),
            note,
        }) });
}

void AdvancedSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->appear();
}

void AdvancedSettingsView::refresh()
{
    const AdvancedSettingsModel& model = *m_model;
    m_textRecognition->setChecked(model.textRecognitionEnabled());
    m_textRecognitionNotice->setVisible(model.showsTextRecognitionNotice());
    for (std::size_t index = 0; index < retentionChoices.size(); ++index) {
        if (retentionChoices[index].first == model.retention())
            m_history->setCurrentIndex(static_cast<int>(index));
    }
    m_summary->setText(QString::fromStdString(model.summary()));
    m_spinner->setVisible(model.isRefreshing() || model.isDeleting());
    m_delete->setText(localizedText(model.isDeleting() ? "Deleting…" : "Delete temporary recordings now"));
    m_delete->setEnabled(!model.isCleanupDisabled());
    m_blockedNotice->setVisible(model.showsRecordingBlockedNotice());
    m_reporting->setChecked(model.reportingEnabled());
}

QWidget* AdvancedSettingsView::textRecognitionNotice() const
{
    return m_textRecognitionNotice->isHidden() ? nullptr : m_textRecognitionNotice;
}

QWidget* AdvancedSettingsView::recordingBlockedNotice() const
{
    return m_blockedNotice->isHidden() ? nullptr : m_blockedNotice;
}

}
