#pragma once

#include "app/diagnostics/updates/UpdateInstallFlow.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace kestrovane {

// The offer of a found update: its display version and its release-notes address, both shown as plain
// text, and the choice to install it on quit, to install and relaunch now, or to wait. An installation
// this user cannot replace gets the reason and only a way to close. The answer is given once.
class UpdateOfferDialog final : public QDialog {
public:
    UpdateOfferDialog(const UpdateInstallFlow::Offer&, std::function<void(UpdateInstallFlow::Choice)> reply, QWidget* parent = nullptr);
    ~UpdateOfferDialog() override;

protected:
    void done(int result) override;

private:
    void choose(UpdateInstallFlow::Choice);

    std::function<void(UpdateInstallFlow::Choice)> m_answer;
};

}
