#include "app/ui/kit/DesignSystem/Components/DSTextEntry.h"

#include "app/ui/kit/DesignSystem/Components/DSFormFieldLabel.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/DSTextFieldShell.h"
#include "platform/text/Localizer.h"

#include <QVBoxLayout>
#include <QWidget>

namespace kestrovane {

QString DSTextEntry::localizedPlaceholder() const
{
    return placeholder ? QString::fromStdString(Localizer::shared().localizedString(*placeholder)) : QString();
}

DSTextEntry::Framed DSTextEntry::frame(QWidget& field, QWidget& editor) const
{
    editor.setFont(font);
    // The same colours in every state, so that a disabled field looks as an enabled one.
    QPalette palette = editor.palette();
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Text, textColor);
        palette.setColor(group, QPalette::Base, Qt::transparent);
    }
    editor.setPalette(palette);
    // Only the kit's own rings show focus.
    editor.setAttribute(Qt::WA_MacShowFocusRect, false);
    setOptionalAccessibilityIdentifier(editor, accessibilityIdentifier);
    auto* shell = new DSTextFieldShell(cornerRadius, QMargins(shellPadding, shellPadding, shellPadding, shellPadding), &editor);
    auto* labelled = new DSFormFieldLabel(label, labelFont, labelColor, labelAccessibilityIdentifier, shell);
    DS::column(0, &field)->addWidget(labelled);
    return { shell, labelled->caption() };
}

}
