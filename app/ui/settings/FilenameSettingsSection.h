#pragma once

#include "app/model/project/AppPreferences.h"
#include "platform/time/Iso8601.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLineEdit;

namespace kestrovane {

class DSTabularDigitsLabel;
class UserDefaults;

// One editable file-name base: its title, a field and the date-time suffix that would follow it. Each
// edit is cleaned at once (unsafe characters become "-", the text is cut to the longest base) and stored.
class FilenameNameRow final : public QWidget {
public:
    FilenameNameRow(const std::string& title, const std::string& accessibilityLabel, AppPreferences::FilenameKind,
        std::shared_ptr<UserDefaults>, QWidget* parent = nullptr);

    static const char* kindWord(AppPreferences::FilenameKind);

    QLineEdit* field() const { return m_field; }
    DSTabularDigitsLabel* suffix() const { return m_suffix; }
    // The stored base as text (an absent key shows "Kestrovane"), and the suffix of the instant.
    void show(Iso8601::Instant previewDate);

private:
    void edited(const QString&);

    AppPreferences::FilenameKind m_kind;
    std::shared_ptr<UserDefaults> m_preferences;
    QLineEdit* m_field;
    DSTabularDigitsLabel* m_suffix;
};

// The "File names" group: the bases of screenshot and recording file names, each beside the suffix
// the capture flows append. Each time the group is shown it reads both bases again and takes the
// suffix from that moment, which then stays while it is shown.
class FilenameSettingsSection final : public QWidget {
public:
    using Now = std::function<Iso8601::Instant()>;

    explicit FilenameSettingsSection(std::shared_ptr<UserDefaults>, Now = {}, QWidget* parent = nullptr);

    FilenameNameRow* row(AppPreferences::FilenameKind) const;
    Iso8601::Instant previewDate() const { return m_previewDate; }

protected:
    void showEvent(QShowEvent*) override;

private:
    void refresh();

    Now m_now;
    Iso8601::Instant m_previewDate {};
    FilenameNameRow* m_screenshots;
    FilenameNameRow* m_recordings;
};

}
