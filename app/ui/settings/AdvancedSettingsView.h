#pragma once

#include "platform/signal/Connection.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;

namespace kestrovane {

class AdvancedSettingsModel;
class DSButton;
class DSSpinner;
class SettingsSwitch;

// The Advanced pane of the settings: screenshot text recognition with its suspension notice, how long
// the screenshot history is kept, the temporary recordings' usage with their deletion, and the crash
// reports switch. A view of its model, which it shows again after every change; each time the pane
// comes on screen the model reads what may have changed. Main thread only.
class AdvancedSettingsView final : public QWidget {
public:
    explicit AdvancedSettingsView(std::shared_ptr<AdvancedSettingsModel>, QWidget* parent = nullptr);

    AdvancedSettingsModel& model() const { return *m_model; }
    SettingsSwitch* textRecognitionSwitch() const { return m_textRecognition; }
    QComboBox* historyMenu() const { return m_history; }
    QLabel* summaryLabel() const { return m_summary; }
    DSButton* deleteButton() const { return m_delete; }
    DSSpinner* spinner() const { return m_spinner; }
    SettingsSwitch* reportingSwitch() const { return m_reporting; }
    // The notices while they show, else none.
    QWidget* textRecognitionNotice() const;
    QWidget* recordingBlockedNotice() const;

protected:
    void showEvent(QShowEvent*) override;

private:
    QWidget* makeScreenshotsGroup();
    QWidget* makeTemporaryStorageGroup();
    QWidget* makeDiagnosticsGroup();
    void refresh();

    std::shared_ptr<AdvancedSettingsModel> m_model;
    SettingsSwitch* m_textRecognition = nullptr;
    QWidget* m_textRecognitionNotice = nullptr;
    QComboBox* m_history = nullptr;
    QLabel* m_summary = nullptr;
    DSSpinner* m_spinner = nullptr;
    DSButton* m_delete = nullptr;
    QWidget* m_blockedNotice = nullptr;
    SettingsSwitch* m_reporting = nullptr;
    Connection m_modelChange;
};

}
