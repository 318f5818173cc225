#pragma once

#include "app/shell/desktop/SettingsPageLauncher.h"
#include "app/state/alerts/AppAlertPresenter.h"

class QWidget;

namespace kestrovane {

// The application's alerts as Qt message boxes, application-modal on the GUI thread. Each runs inside
// the crash reporter's expected-modal scope, so that waiting for the user is never taken for a hang.
class MessageBoxAlertPresenter : public AppAlertPresenter {
public:
    explicit MessageBoxAlertPresenter(SettingsPageLauncher = SettingsPageLauncher());

    // Buttons are laid out by role in the desktop style's order, which need not be the order of the
    // choices: the answer is the pressed button's own choice index, never its position on screen.
    // Without an `isCancel` choice the alert has no close button and ignores Escape.
    int presentChoices(const std::string& title, const std::string& message, const std::vector<Choice>& choices,
        Style) override;
    void presentError(const std::string& message) override;
    // On a host window of the application's window system the alert is a window-modal sheet, opened
    // without waiting; on any other host, or none, it is application-modal.
    void presentNotice(const std::string& title, const std::string& message, const std::shared_ptr<AppWindow>& host,
        std::function<void()> completion) override;
    // A warning with one "OK": window-modal on the parent, opened without waiting; application-modal
    // without one. The completion runs once, when it ends.
    static void presentWarning(const std::string& title, const std::string& message, QWidget* parent, std::function<void()> completion = {});
    void presentMicrophonePermission() override;
    void presentCameraPermission() override;

    // The object name of the box presentError shows.
    static constexpr const char* errorAlertName = "errorAlert";

private:
    int presentChoiceBox(const std::string& title, const std::string& message, const std::vector<Choice>& choices, Style,
        const char* objectName);
    void presentPermission(const char* title, const char* message, SettingsPageLauncher::Page);

    SettingsPageLauncher m_settings;
};

}
