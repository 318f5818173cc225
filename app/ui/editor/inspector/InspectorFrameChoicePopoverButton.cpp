#include "app/ui/editor/inspector/InspectorFrameChoicePopoverButton.h"

#include "app/ui/editor/inspector/InspectorFrameFitPopoverRow.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorFrameTrailingControl.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrovane {

InspectorFrameChoicePopoverButtonView::InspectorFrameChoicePopoverButtonView(Configuration configuration,
    std::function<void(std::size_t)> onSelectRow, LiquidControlServices services, QWidget* parent)
    : InspectorPopoverButton(DS::textLabel({}, DS::Typography::controlValue(), DS::Colors::resolved(DS::Colors::System::label), false),
        services, parent)
    , m_configuration(std::move(configuration))
    , m_onSelectRow(std::move(onSelectRow))
{
    m_value = static_cast<QLabel*>(trailingControl().content());
    setObjectName(QString::fromStdString(m_configuration.buttonID));
    setAccessibleName(QString::fromStdString(inspectorText(m_configuration.labelKey)));
}

void InspectorFrameChoicePopoverButtonView::showValue(const std::string& title, std::optional<std::size_t> row)
{
    const QString text = QString::fromStdString(inspectorText(title));
    m_selectedRow = row;
    setAccessibleValueText(text);
    if (m_value->text() != text) {
        m_value->setText(text);
        valueChanged();
    }
    for (std::size_t index = 0; index < m_rows.size(); ++index) {
        if (m_rows[index])
            m_rows[index]->setSelected(row == index);
    }
}

std::vector<InspectorFrameFitPopoverRow*> InspectorFrameChoicePopoverButtonView::rows() const
{
    std::vector<InspectorFrameFitPopoverRow*> open;
    if (!isPresented())
        return open;
    for (const auto& row : m_rows) {
        if (row)
            open.push_back(row);
    }
    return open;
}

QWidget* InspectorFrameChoicePopoverButtonView::makePopoverContent()
{
    auto* content = new QWidget;
    auto* column = DS::column(rowSpacing, content);
    column->setContentsMargins(popoverPadding, popoverPadding, popoverPadding, popoverPadding);
    m_rows.clear();
    for (std::size_t index = 0; index < m_configuration.rows.size(); ++index) {
        const Row& row = m_configuration.rows[index];
        auto* button = new InspectorFrameFitPopoverRow(row.title, m_selectedRow == index, m_configuration.rowPrefix + row.rawValue, [this, index] {
            // The owner hears of the choice first; the popover closes after.
            m_onSelectRow(index);
            setPresented(false);
        });
        column->addWidget(button);
        m_rows.emplace_back(button);
    }
    return content;
}

}
