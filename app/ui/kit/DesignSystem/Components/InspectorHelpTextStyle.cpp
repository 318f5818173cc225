#include "app/ui/kit/DesignSystem/Components/InspectorHelpTextStyle.h"

#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QLabel>

namespace kestrovane {

void inspectorHelpTextStyle(QLabel& label)
{
    label.setTextFormat(Qt::PlainText);
    label.setFont(DS::Typography::caption());
    DS::setTextColor(label, DS::Colors::resolved(DS::Colors::System::secondaryLabel));
    label.setWordWrap(true);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.setContentsMargins(8, 0, 8, 0);
    label.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

}
