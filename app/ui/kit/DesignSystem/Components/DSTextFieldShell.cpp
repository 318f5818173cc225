#include "app/ui/kit/DesignSystem/Components/DSTextFieldShell.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

namespace kestrovane {

DSTextFieldShell::DSTextFieldShell(qreal cornerRadius, QMargins padding, QWidget* content, QWidget* parent)
    : DSInsetCard(cornerRadius, shellFill(), shellStroke(), padding, content, parent)
{
    setObjectName("textFieldShell");
}

RGBAColor DSTextFieldShell::liftedWash()
{
    return DS::Colors::mix(DS::Colors::neutralWash(), DS::Colors::white(), 0.035);
}

QColor DSTextFieldShell::shellFill()
{
    return DS::Colors::toQColor(DS::Colors::withOpacity(liftedWash(), 0.7));
}

QColor DSTextFieldShell::shellStroke()
{
    return DS::Colors::resolved(DS::Colors::System::separator, 0.3);
}

}
