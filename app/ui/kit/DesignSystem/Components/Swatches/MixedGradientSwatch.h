#pragma once

#include "app/ui/kit/DesignSystem/Components/Swatches/BackgroundSwatchButton.h"

#include <vector>

namespace kestrovane {

// A tile filled with a linear gradient from its top-leading to its bottom-trailing corner, the colours
// evenly spaced and drawn normalised; one colour fills it flat, none leaves it clear. Assistive
// technology hears whether it is selected.
class MixedGradientSwatch final : public BackgroundSwatchButton {
public:
    MixedGradientSwatch(std::vector<RGBAColor> colors, std::function<void()> onTap, QWidget* parent = nullptr);

    const std::vector<RGBAColor>& colors() const { return m_colors; }
    void setColors(std::vector<RGBAColor>);

protected:
    void paintContent(QPainter&, const QRectF&) const override;

private:
    std::vector<RGBAColor> m_colors;
};

}
