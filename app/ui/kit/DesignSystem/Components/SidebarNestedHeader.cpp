#include "app/ui/kit/DesignSystem/Components/SidebarNestedHeader.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

SidebarNestedHeader::SidebarNestedHeader(const std::string& title, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(QString::fromStdString(Localizer::shared().localizedString(title)));
    setFont(DS::Typography::label());
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, DS::Colors::resolved(DS::Colors::System::label));
    setPalette(colours);
}

}
