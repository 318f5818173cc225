#pragma once

#include "app/model/look/CropRatioPreset.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace kestrovane {

class CropRatioPresetMenuRow;

// The list the crop toolbars offer for the ratio that constrains a crop: 140 wide, a row for each
// ratio in its order ("Freeform" first, then the ratios as they read), 4 apart and 8 in from every
// side, the selection's row marked. A click reports its ratio through onSelect and changes nothing by
// itself; the host passes the new selection back. Row identifiers join the host's prefix, "_" and the
// ratio's raw value ("Free", "16:9", ...).
class CropRatioPresetMenu final : public QWidget {
public:
    static constexpr int menuWidth = 140;
    static constexpr int spacing = 4;
    static constexpr int padding = 8;

    CropRatioPresetMenu(CropRatioPreset selection, const std::string& accessibilityIdentifierPrefix, std::function<void(CropRatioPreset)> onSelect,
        QWidget* parent = nullptr);

    CropRatioPreset selection() const { return m_selection; }
    void setSelection(CropRatioPreset);
    const std::vector<CropRatioPresetMenuRow*>& rows() const { return m_rows; }

    static std::string rowIdentifier(const std::string& prefix, CropRatioPreset);

private:
    CropRatioPreset m_selection;
    std::function<void(CropRatioPreset)> m_onSelect;
    std::vector<CropRatioPresetMenuRow*> m_rows;
};

}
