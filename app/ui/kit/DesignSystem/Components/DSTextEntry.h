#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QWidget;

namespace kestrovane {

class DSTextFieldShell;

// Text that belongs to a field's owner: read through the getter, every edit written through the setter.
struct DSTextBinding {
    std::function<QString()> get;
    std::function<void(const QString&)> set;

    QString value() const { return get ? get() : QString(); }
    void write(const QString& text) const
    {
        if (set)
            set(text);
    }
};

// What the kit's text fields share: the caption and placeholder (localizable keys), the owner's text,
// the shell's corner radius, fonts and colours, and the identifiers of the caption and of the editor.
struct DSTextEntry {
    static constexpr int shellPadding = 10;

    std::optional<std::string> label;
    std::optional<std::string> placeholder;
    DSTextBinding text;
    qreal cornerRadius = 10;
    QFont font;
    QFont labelFont;
    QColor labelColor;
    QColor textColor;
    QColor placeholderColor;
    std::optional<QString> labelAccessibilityIdentifier;
    std::optional<QString> accessibilityIdentifier;

    QString localizedPlaceholder() const;

    // The field's pieces once it is framed.
    struct Framed {
        DSTextFieldShell* shell;
        // None without a caption.
        QLabel* caption;
    };
    // Sets the editor up (font, the text colour in every state over a clear base, its identifier) and
    // lays it out in the field: in the shell with its padding, under the caption.
    Framed frame(QWidget& field, QWidget& editor) const;
};

}
