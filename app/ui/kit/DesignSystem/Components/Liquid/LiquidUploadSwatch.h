#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSwatch.h"

namespace kestrovane {

// The swatch that adds a custom background: a card-filled tile with a plus, labelled and tipped "Add
// Custom Background". It is never selected and casts no glow.
class LiquidUploadSwatch final : public LiquidSwatch {
public:
    explicit LiquidUploadSwatch(std::function<void()> onTap, QWidget* parent = nullptr);

    std::pair<RGBAColor, qreal> border() const override;

protected:
    bool glows() const override { return false; }
    void paintContent(QPainter&, const QRectF& tile) override;
};

}
