#include "app/ui/settings/FilenameSettingsSection.h"

#include "app/model/project/ScreenshotFilenameFactory.h"
#include "app/ui/kit/DesignSystem/Components/DSTabularDigitsLabel.h"
#include "app/ui/kit/DesignSystem/Components/DSTextFieldShell.h"
#include "app/ui/kit/DesignSystem/Components/SettingsDivider.h"
#include "app/ui/kit/DesignSystem/Components/SettingsRow.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSection.h"
#include "app/ui/kit/DesignSystem/Components/SettingsSectionGroup.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "app/ui/settings/SettingsPaneStyle.h"
#include "platform/defaults/UserDefaults.h"
#include "app/ui/settings/SettingsLog.h"
#include "platform/log/Log.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <chrono>

namespace kestrovane {

namespace {

using Kind = AppPreferences::FilenameKind;

QString suffixText(Iso8601::Instant instant)
{
    return QString::fromStdString(ScreenshotFilenameFactory::automaticDateTimeSuffix(instant));
}

Iso8601::Instant currentInstant()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}

const char* FilenameNameRow::kindWord(Kind kind)
{
    return kind == Kind::screenshot ? "screenshot" : "recording";
}

FilenameNameRow::FilenameNameRow(const std::string& title, const std::string& accessibilityLabel, Kind kind,
    std::shared_ptr<UserDefaults> preferences, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_preferences(std::move(preferences))
    , m_field(new QLineEdit)
    , m_suffix(new DSTabularDigitsLabel({}, DS::Typography::caption(),
          DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::tertiaryLabel))))
{
    const QString word = QString::fromUtf8(kindWord(kind));
    m_field->setObjectName(QStringLiteral("settings_filename_") + word + QStringLiteral("_field"));
    m_field->setAccessibleName(localizedText(accessibilityLabel.c_str()));
    m_field->setPlaceholderText(QStringLiteral("Kestrovane"));
    m_field->setFrame(false);
    m_field->setFont(DS::Typography::body());
    m_field->setMinimumHeight(20);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::label)));
    palette.setColor(QPalette::PlaceholderText, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::tertiaryLabel)));
    m_field->setPalette(palette);
    m_suffix->setObjectName(QStringLiteral("settings_filename_") + word + QStringLiteral("_suffix"));
    m_suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Typed and pasted text alike; the re-reads on showing set the text without storing it.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { edited(text); });

    auto* shell = new DSTextFieldShell(8, QMargins(10, 4, 10, 4), SettingsPaneStyle::fillingRow(m_field, m_suffix, 8));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsRow(SettingsPaneStyle::rowTitle(title), SettingsPaneStyle::flexibleField(shell), true));
}

void FilenameNameRow::show(Iso8601::Instant previewDate)
{
    m_field->setText(QString::fromStdString(AppPreferences::filenameName(m_kind, *m_preferences)));
    m_suffix->setText(suffixText(previewDate));
}

void FilenameNameRow::edited(const QString& text)
{
    const std::string typed = text.toStdString();
    const std::string cleaned = ScreenshotFilenameFactory::sanitizeEditableName(typed);
    if (cleaned != typed) {
        const int cursor = m_field->cursorPosition();
        const QString shown = QString::fromStdString(cleaned);
        m_field->setText(shown);
        m_field->setCursorPosition(std::min(cursor, static_cast<int>(shown.size())));
    }
    try {
        AppPreferences::setFilenameName(cleaned, m_kind, *m_preferences);
    } catch (const std::exception& error) {
        // The suite keeps the value in memory and writes it with its next successful change.
        settingsLog().error("Storing the file name failed: %{private}s", { privateField("error", error.what()) });
    }
}

FilenameSettingsSection::FilenameSettingsSection(std::shared_ptr<UserDefaults> preferences, Now now, QWidget* parent)
    : QWidget(parent)
    , m_now(now ? std::move(now) : Now(&currentInstant))
    , m_screenshots(new FilenameNameRow("Screenshots", "Screenshot file name", Kind::screenshot, preferences))
    , m_recordings(new FilenameNameRow("Recordings", "Recording file name", Kind::recording, preferences))
{
    setObjectName(QStringLiteral("settings_filename"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsSectionGroup("File names", std::nullopt, { new SettingsSection({ m_screenshots, new SettingsDivider, m_recordings }) }));
    refresh();
}

FilenameNameRow* FilenameSettingsSection::row(Kind kind) const
{
    return kind == Kind::screenshot ? m_screenshots : m_recordings;
}

void FilenameSettingsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void FilenameSettingsSection::refresh()
{
    m_previewDate = m_now();
    m_screenshots->show(m_previewDate);
    m_recordings->show(m_previewDate);
}

}
