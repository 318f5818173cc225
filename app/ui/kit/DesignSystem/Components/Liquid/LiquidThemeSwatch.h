#pragma once

#include "app/model/look/CanvasBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSwatch.h"

#include <string>

namespace kestrovane {

// A preset background picture as a swatch, labelled and tipped "Background image". Its unselected edge
// brightens while hovered.
class LiquidThemeSwatch final : public LiquidSwatch {
public:
    LiquidThemeSwatch(CanvasBackgroundPreset, std::function<void()> onTap, QWidget* parent = nullptr);

    CanvasBackgroundPreset preset() const { return m_preset; }
    // "preset_bg_" and the preset's raw value.
    const std::string& imageName() const { return m_imageName; }
    std::pair<RGBAColor, qreal> border() const override;

protected:
    void paintContent(QPainter&, const QRectF& tile) override;

private:
    CanvasBackgroundPreset m_preset;
    std::string m_imageName;
};

}
