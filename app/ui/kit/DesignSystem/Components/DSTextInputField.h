#pragma once

#include "app/ui/kit/DesignSystem/Components/DSTextEntry.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace kestrovane {

class DSTextFieldShell;

// A single-line text field, or a secure one that masks what is typed, in the kit's field shell
// (padding 10) under an optional caption. Its placeholder shows only while the text is empty, in the
// field's font and the placeholder colour; it is painted, so it takes no clicks and assistive
// technology never reads it. Every edit is written through the binding. A disabled field refuses
// input and keeps its look.
class DSTextInputField final : public QWidget {
public:
    struct Settings {
        DSTextEntry entry;
        // Of the editable line.
        int minHeight = 0;
        bool isDisabled = false;
        bool isSecure = false;
        // The editable line's accessible name, a localizable key.
        std::optional<std::string> fieldAccessibilityLabel;
    };

    explicit DSTextInputField(Settings, QWidget* parent = nullptr);

    QLineEdit* editor() const;
    DSTextFieldShell* shell() const { return m_shell; }
    // None without a caption.
    QLabel* caption() const { return m_caption; }
    // The placeholder as it reads now; empty when none is shown.
    QString shownPlaceholder() const;
    // Reads the text from the binding again, after its owner changed it.
    void reloadText();

private:
    class Editor;

    Settings m_settings;
    QString m_placeholder;
    Editor* m_editor;
    DSTextFieldShell* m_shell;
    QLabel* m_caption;
};

}
