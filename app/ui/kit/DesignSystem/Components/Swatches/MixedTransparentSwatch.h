#pragma once

#include "app/ui/kit/DesignSystem/Components/Swatches/BackgroundSwatchButton.h"

namespace kestrovane {

// The tile of the transparent background: the checkerboard of 5-point squares in the rounded shape.
class MixedTransparentSwatch final : public BackgroundSwatchButton {
public:
    explicit MixedTransparentSwatch(std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void paintContent(QPainter&, const QRectF&) const override;
};

}
