#pragma once

#include "app/ui/kit/DesignSystem/Components/Swatches/BackgroundSwatchButton.h"

namespace kestrovane {

// A tile filled with one colour, drawn normalised.
class MixedSolidSwatch final : public BackgroundSwatchButton {
public:
    MixedSolidSwatch(RGBAColor color, std::function<void()> onTap, QWidget* parent = nullptr);

    const RGBAColor& color() const { return m_color; }
    void setColor(const RGBAColor&);

protected:
    void paintContent(QPainter&, const QRectF&) const override;

private:
    RGBAColor m_color;
};

}
