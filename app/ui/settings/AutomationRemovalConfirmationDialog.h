#pragma once

#include <QDialog>

#include <functional>

class QAbstractButton;
class QLabel;

namespace kestrovane {

// "Remove Kestrovane plugin?": what a removal turns off and keeps, then "Turn off and remove" in red
// and "Cancel". Window managers may hide a dialog's title, so the title also stands as its heading.
// Modal to its window, opened with open() so no event loop nests. Escape or closing it counts as
// Cancel; each answer is given once, and onDismissed follows every answer.
class AutomationRemovalConfirmationDialog final : public QDialog {
public:
    struct Actions {
        std::function<void()> onConfirm;
        std::function<void()> onCancel;
        std::function<void()> onDismissed;
    };

    static constexpr int dialogWidth = 340;

    AutomationRemovalConfirmationDialog(Actions, QWidget* parent);

    QLabel* heading() const { return m_heading; }
    QLabel* message() const { return m_message; }
    QAbstractButton* confirmButton() const { return m_confirm; }
    QAbstractButton* cancelButton() const { return m_cancel; }

    void reject() override;

private:
    void answer(const std::function<void()>&);

    Actions m_actions;
    bool m_answered = false;
    QLabel* m_heading;
    QLabel* m_message;
    QAbstractButton* m_confirm;
    QAbstractButton* m_cancel;
};

}
