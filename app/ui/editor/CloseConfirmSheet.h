#pragma once

#include <QDialog>

#include <functional>

class QAbstractButton;
class QLabel;

namespace kestrovane {

// The question an editor asks before it loses unsaved edits: "Close without saving?" with the loss
// spelled out (and, for a recording that lives only as a temporary file, how to keep it), then Save and
// Close, Don’t Save and Cancel, none with a shortcut. A window-modal sheet 280 wide on the editor's
// colour, opened with open() so no event loop nests. Escape or closing the sheet counts as Cancel.
// Each answer is given once.
class CloseConfirmSheet final : public QDialog {
public:
    struct Actions {
        std::function<void()> onSave;
        std::function<void()> onDiscard;
        std::function<void()> onCancel;
    };

    static constexpr int sheetWidth = 280;

    CloseConfirmSheet(bool showsTemporaryRecordingHint, Actions, QWidget* parent);

    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    // None without the hint.
    QLabel* hintLabel() const { return m_hint; }
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* discardButton() const { return m_discard; }
    QAbstractButton* cancelButton() const { return m_cancel; }

    void reject() override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void answer(const std::function<void()>&);

    Actions m_actions;
    bool m_answered = false;
    QLabel* m_title;
    QLabel* m_message;
    QLabel* m_hint = nullptr;
    QAbstractButton* m_save;
    QAbstractButton* m_discard;
    QAbstractButton* m_cancel;
};

}
