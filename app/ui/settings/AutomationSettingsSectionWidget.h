#pragma once

#include "app/automation/server/AutomationServerRuntimeState.h"
#include "app/setup/settings/AutomationSettingsSectionModel.h"
#include "app/ui/settings/AutomationRemovalConfirmationDialog.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <stop_token>

class QAbstractButton;
class QLabel;

namespace kestrovane {

class AutomationServer;
class AutomationServerStatus;
class AutomationSetupStatusView;
class DSSpinner;
class LiquidToggle;
class SettingsNotice;
class UserDefaults;

// The "Local automation" section: the switch that allows local automation beside the server's live
// state, the plugin row with its state, Set up and Remove, and the setup status below them; it asks
// before a removal. The switch shows the defaults key and follows it (a removal turns it off); only a
// user's flip writes the key, durably, and passes the wish to the server. The start-up check runs when
// the section is first shown and is stopped when the section goes away; operations already begun end
// on their own, holding the model.
class AutomationSettingsSectionWidget final : public QWidget {
public:
    struct Services {
        std::shared_ptr<AutomationSettingsSection::Model> model;
        std::shared_ptr<UserDefaults> defaults;
        const AutomationServerStatus& serverStatus;
        std::function<void(bool)> setServerEnabled;
    };

    // The application's: the shared server's switch and status, the standard defaults, the live model.
    static Services live(AutomationServer&);

    explicit AutomationSettingsSectionWidget(Services, QWidget* parent = nullptr);
    ~AutomationSettingsSectionWidget() override;

    LiquidToggle* toggle() const { return m_toggle; }
    QLabel* runtimeTitle() const { return m_runtimeTitle; }
    // None while the server's state needs no explanation.
    SettingsNotice* runtimeNotice() const { return m_runtimeNotice; }
    QWidget* setupState() const { return m_setupState; }
    QLabel* setupStateText() const { return m_setupStateText; }
    QLabel* checkMark() const { return m_checkMark; }
    DSSpinner* progress() const { return m_progress; }
    QAbstractButton* removeButton() const { return m_remove; }
    QAbstractButton* setupButton() const { return m_setup; }
    AutomationSetupStatusView* statusView() const { return m_statusView; }
    // None while no removal waits for its confirmation.
    AutomationRemovalConfirmationDialog* removalConfirmation() const { return m_confirmation; }
    bool isShowingSetupDetails() const { return m_isShowingSetupDetails; }

protected:
    void showEvent(QShowEvent*) override;

private:
    QWidget* makeSwitchRow();
    QWidget* makePluginRow();
    void userSetServerEnabled(bool);
    void showRuntimeState(const AutomationServerRuntimeState&);
    void showSetupStatus(const AutomationSettingsSection::SetupStatus&);
    void showRemovalConfirmation(bool);

    Services m_services;
    bool m_isShowingSetupDetails = false;
    bool m_checkStarted = false;
    std::stop_source m_check;

    LiquidToggle* m_toggle = nullptr;
    QLabel* m_runtimeTitle = nullptr;
    QWidget* m_runtimeNoticeHolder = nullptr;
    SettingsNotice* m_runtimeNotice = nullptr;
    QWidget* m_setupState = nullptr;
    QLabel* m_checkMark = nullptr;
    QLabel* m_setupStateText = nullptr;
    DSSpinner* m_progress = nullptr;
    QAbstractButton* m_remove = nullptr;
    QAbstractButton* m_setup = nullptr;
    AutomationSetupStatusView* m_statusView = nullptr;
    QPointer<AutomationRemovalConfirmationDialog> m_confirmation;

    Connection m_serverState;
    Connection m_defaultsChange;
    Connection m_setupStatus;
    Connection m_confirmationShown;
};

}
