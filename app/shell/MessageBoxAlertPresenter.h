#pragma once

#include "app/state/AppAlertPresenter.h"

namespace kestrovane {

// The application's alerts as Qt message boxes, application-modal on the GUI thread.
class MessageBoxAlertPresenter : public AppAlertPresenter {
public:
    // Buttons are laid out by role in the desktop style's order, which need not be the order of the
    // choices: the answer is the pressed button's own choice index, never its position on screen.
    int presentChoices(const std::string& title, const std::string& message, const std::vector<Choice>& choices,
        Style) override;
    void presentError(const std::string& message) override;

    // How many of these alerts are open right now, nested ones included. Waiting for the user is
    // expected while it is above zero, so hang tracking reads it.
    static int openAlertCount();
};

}
