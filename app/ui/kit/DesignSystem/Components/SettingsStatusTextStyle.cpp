#include "app/ui/kit/DesignSystem/Components/SettingsStatusTextStyle.h"

#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QWidget>

namespace kestrovane {

void settingsStatusTextStyle(QWidget& widget, const QColor& tint)
{
    widget.setFont(DS::Typography::label());
    DS::setTextColor(widget, tint);
}

}
