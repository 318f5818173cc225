#include "app/ui/kit/DesignSystem/Components/CropRatioPresetMenu.h"

#include "app/ui/kit/DesignSystem/Components/CropRatioPresetMenuRow.h"

#include <QVBoxLayout>

namespace kestrovane {

CropRatioPresetMenu::CropRatioPresetMenu(
    CropRatioPreset selection, const std::string& accessibilityIdentifierPrefix, std::function<void(CropRatioPreset)> onSelect, QWidget* parent)
    : QWidget(parent)
    , m_selection(selection)
    , m_onSelect(std::move(onSelect))
{
    setObjectName("cropRatioPresetMenu");
    setFixedWidth(menuWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    for (const auto& entry : EnumRawValues<CropRatioPreset>::cases) {
        const CropRatioPreset preset = entry.value;
        auto* row = new CropRatioPresetMenuRow(QString::fromStdString(displayName(preset)), preset == m_selection,
            QString::fromStdString(rowIdentifier(accessibilityIdentifierPrefix, preset)),
            [this, preset] {
                if (m_onSelect)
                    m_onSelect(preset);
            },
            this);
        // The row takes the menu's width, whatever its title asks.
        row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(row);
        m_rows.push_back(row);
    }
}

void CropRatioPresetMenu::setSelection(CropRatioPreset selection)
{
    m_selection = selection;
    for (std::size_t index = 0; index < m_rows.size(); ++index)
        m_rows[index]->setSelected(EnumRawValues<CropRatioPreset>::cases[index].value == selection);
}

std::string CropRatioPresetMenu::rowIdentifier(const std::string& prefix, CropRatioPreset preset)
{
    return prefix + "_" + std::string(rawValue(preset));
}

}
