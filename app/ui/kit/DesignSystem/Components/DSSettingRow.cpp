#include "app/ui/kit/DesignSystem/Components/DSSettingRow.h"

#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStyle>

namespace kestrovane {

DSSettingRow::DSSettingRow(const std::string& title, int horizontalInset, int minHeight, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("settingRow");
    // The desktop's usual spacing between the items of a row, also the least room the spacer keeps.
    const int spacing = style()->layoutSpacing(QSizePolicy::DefaultType, QSizePolicy::DefaultType, Qt::Horizontal);
    auto* layout = DS::row(std::max(0, spacing), this);
    layout->setContentsMargins(horizontalInset, verticalPadding, horizontalInset, verticalPadding);
    m_caption = DS::textLabel(QString::fromStdString(Localizer::shared().localizedString(title)), DS::Typography::body(),
        DS::Colors::resolved(DS::Colors::System::secondaryLabel), false);
    layout->addWidget(m_caption, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    setMinimumHeight(minHeight);
}

}
