#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/kit/DesignSystem/Components/FloatingBarButton.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingControlBackground.h"
#include "app/ui/kit/DesignSystem/DSTextFit.h"

#include <optional>
#include <string>

namespace kestrovane {

class DSColorTransition;
class DSSpinner;

// The tall tile of the floating capture toolbar, 62 × 50: a symbol above a one-line caption on the
// floating control background. It shows a selected, a hover and a busy look (a spinner in place of the
// symbol); while busy it is disabled: no click, no key, no ring, no hover look and no tooltip, though
// its hover flag still follows the pointer. Its accessibility identifier is its object name: the test
// identifier, or empty.
class ToolbarTileButton final : public FloatingBarButton {
public:
    static constexpr QSize tileSize { 62, 50 };
    static constexpr qreal radius = 6;
    static constexpr int imageBoxHeight = 20;
    static constexpr int rowSpacing = 4;
    static constexpr double captionMinimumScale = 0.7;

    struct Content {
        // Localizable keys.
        std::string title;
        std::string systemImage;
        bool isSelected = false;
        std::optional<std::string> testID;
        // The tooltip and the accessibility label; none means no tooltip.
        std::optional<std::string> tooltipTitle;
        RGBAColor unselectedForeground;
        // None means the unselected one.
        std::optional<RGBAColor> selectedForeground;
        // None lets the background's own colour for the state show.
        std::optional<RGBAColor> unselectedFill;
        std::optional<RGBAColor> hoverFill;
        std::optional<RGBAColor> selectedFill;
        qreal focusCornerRadius = 6;
        bool isBusy = false;
        // What assistive technology reads as the tile's value (a localizable key); none reads
        // "Selected" or "Not selected".
        std::optional<std::string> accessibilityValue;
    };

    ToolbarTileButton(Content, std::function<void()> onTap, LiquidControlServices = {}, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    void setSelected(bool);
    void setBusy(bool);
    // A new caption (a localizable key) and symbol, as for a toggle that names its state.
    void setLabel(std::string title, std::string systemImage);
    void setAccessibilityValue(std::optional<std::string>);
    // The tooltip and the accessibility label; only for a tile made with a tooltip.
    void setTooltipTitle(std::string);

    // The derived values of the current state (targets of the cross-fades).
    LiquidFloatingControlState state() const;
    std::optional<RGBAColor> fill() const;
    RGBAColor foreground() const;
    double captionOpacity() const;
    // The caption as it is drawn: its font and text after shrinking and truncation.
    DSTextFit::Fitted caption() const;
    DSSpinner* spinner() const { return m_spinner; }

    QSize sizeHint() const override { return tileSize; }

protected:
    bool tooltipHover() const override;
    void hoverChanged() override;
    QPainterPath hitShape() const override;
    QString accessibleLabel() const override;
    QString accessibleValue() const override;
    void paintEvent(QPaintEvent*) override;

private:
    void follow(bool animated);
    QRectF imageBox() const;

    Content m_content;
    QString m_title;
    DSColorTransition* m_fill;
    DSColorTransition* m_foreground;
    DSColorTransition* m_caption;
    DSSpinner* m_spinner;
};

}
