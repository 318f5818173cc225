#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/CanvasBackground.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorBackgroundPickerMode.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

class ColorBackgroundPickerBody;
class DSHoverAnimation;
class DSKeyboardFocusModifier;

// The full-width "Custom" button under the swatches. A click, or Space or Return with keyboard focus,
// opens the colour background picker in a popover below it (above it when the window has no room
// below) and closes it again; the picker opens on the preferred mode each time and writes straight into
// the bindings. Dismissing the popover keeps what was written. The owner calls refresh() after changing
// the values itself.
class ColorBackgroundCustomRow final : public QAbstractButton {
public:
    struct Bindings {
        LiquidBinding<RGBAColor> solidSelection;
        LiquidBinding<std::vector<RGBAColor>> gradientSelection;
        LiquidBinding<CanvasBackgroundMode> mode;
        std::optional<LiquidBinding<double>> gradientAngle;
        std::function<void(bool)> onGradientAngleEditingChanged;
    };

    static constexpr int rowHeight = 44;
    static constexpr qreal cornerRadius = 16;

    ColorBackgroundCustomRow(Bindings, ColorBackgroundPickerMode preferredMode, QWidget* parent = nullptr);
    ~ColorBackgroundCustomRow() override;

    ColorBackgroundPickerMode preferredMode() const { return m_preferredMode; }
    void setPreferredMode(ColorBackgroundPickerMode);
    bool isPresented() const { return bool(m_popover); }
    void setPresented(bool);
    void refresh();

    DSPopover* popover() const { return m_popover; }
    ColorBackgroundPickerBody* picker() const;
    bool isHovering() const;
    bool isFocusRingShown() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Bindings m_bindings;
    ColorBackgroundPickerMode m_preferredMode;
    QPointer<DSPopover> m_popover;
    DSHoverAnimation* m_hover;
    DSKeyboardFocusModifier* m_focus;
};

}
