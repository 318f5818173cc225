#include "app/ui/export/ExportSheetTextButton.h"

#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

namespace kestrovane {

DSButton* makeExportSheetTextButton(const QString& title, QWidget* parent)
{
    auto* button = new DSButton(DSTextButtonStyle { .cornerRadius = 12, .padding = { 12, 9, 12, 9 }, .minHeight = 36 }, title, parent);
    button->setFont(DS::Typography::label());
    button->setLabelColor(DS::Colors::resolved(DS::Colors::System::label));
    return button;
}

}
