#include "app/ui/kit/DesignSystem/Components/DSStateBadge.h"

#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QBoxLayout>
#include <QLabel>

namespace kestrovane {

DSStateBadge::DSStateBadge(const QString& title, const std::optional<std::string>& icon, DS::Tone tone, std::optional<QColor> referenceInfoColor,
    QWidget* parent)
    : DSTonePlate(DS::colors(tone, referenceInfoColor), std::nullopt, parent)
{
    auto* layout = DS::row(4, this);
    layout->setContentsMargins(8, 4, 8, 4);
    if (icon)
        layout->addWidget(DS::symbolLabel(*icon, DS::Typography::badge(), colors().foreground), 0, Qt::AlignVCenter);
    auto* text = DS::textLabel(title, DS::Typography::badge(), colors().foreground, false);
    text->setObjectName("title");
    layout->addWidget(text, 0, Qt::AlignVCenter);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}
