#pragma once

#include "app/ui/kit/DesignSystem/Components/DSTextEntry.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;

namespace kestrovane {

class DSTextFieldShell;

// A multi-line text editor of a fixed height in the kit's field shell (padding 10) under an optional
// caption; longer text scrolls inside it, over the shell's fill. Its placeholder sits where the first
// line begins (8 points down, 4 in) while the text is empty, and, when asked, not while the editor has
// the keyboard; it is painted on the editor, so a click on it puts the caret in the editor, and
// assistive technology never reads it. Every edit is written through the binding.
class DSTextAreaField final : public QWidget {
public:
    struct Settings {
        DSTextEntry entry;
        int height = 96;
        bool hidePlaceholderWhileFocused = false;
    };

    // Where the placeholder sits in the editor.
    static constexpr QPoint placeholderOffset { 4, 8 };

    explicit DSTextAreaField(Settings, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const;
    DSTextFieldShell* shell() const { return m_shell; }
    QLabel* caption() const { return m_caption; }
    // Whether the editor has the keyboard; false when the field comes on screen.
    bool isFocused() const { return m_isFocused; }
    QString shownPlaceholder() const;
    void reloadText();

protected:
    bool eventFilter(QObject*, QEvent*) override;

private:
    class Editor;

    void setFocused(bool);

    Settings m_settings;
    QString m_placeholder;
    Editor* m_editor;
    DSTextFieldShell* m_shell;
    QLabel* m_caption;
    bool m_isFocused = false;
    bool m_isLoading = false;
};

}
