#pragma once

#include "app/ui/kit/DesignSystem/Components/Swatches/BackgroundSwatchButton.h"

#include <string>

namespace kestrovane {

// The tile that shows more of a section or less: a symbol on the card fill, in the swatch look but
// never selected.
class SwatchExpandTile final : public BackgroundSwatchButton {
public:
    SwatchExpandTile(std::string systemImage, const std::string& accessibilityLabel, const std::string& identifier, std::function<void()> action,
        QWidget* parent = nullptr);

    const std::string& systemImage() const { return m_systemImage; }
    // For a tile that turns from one into the other.
    void setSymbol(std::string systemImage, const std::string& accessibilityLabel, const std::string& identifier);

protected:
    void paintContent(QPainter&, const QRectF&) const override;

private:
    std::string m_systemImage;
};

}
