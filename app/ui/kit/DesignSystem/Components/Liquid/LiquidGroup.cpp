#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroup.h"

#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroupHeader.h"

#include <QVBoxLayout>

namespace kestrovane {

LiquidGroup::LiquidGroup(const std::string& title, std::vector<QWidget*> content, QWidget* parent)
    : LiquidGroup(title, nullptr, std::move(content), parent)
{
}

LiquidGroup::LiquidGroup(const std::string& title, QWidget* accessory, std::vector<QWidget*> content, QWidget* parent)
    : QWidget(parent)
    , m_header(accessory ? new LiquidGroupHeader(title, accessory) : new LiquidGroupHeader(title))
    , m_content(new QWidget)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    stack->addWidget(m_header, 0, accessory ? Qt::Alignment() : Qt::AlignLeft);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    bool anyGrows = false;
    for (QWidget* item : content) {
        DS::addCentred(*column, item);
        anyGrows = anyGrows || DS::growsAcross(*item);
    }
    // The column is as wide as its widest item and lies at the group's leading edge, unless an item can
    // grow: then it takes the group's whole width, as a full-width slider or row asks.
    if (anyGrows) {
        stack->addWidget(m_content);
    } else {
        m_content->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        stack->addWidget(m_content, 0, Qt::AlignLeft);
    }
}

bool LiquidGroup::hasAccessory() const
{
    return m_header->hasAccessory();
}

}
