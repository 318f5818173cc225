#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/CanvasBackground.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorBackgroundPickerMode.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientDualColorPickerContent.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

class LiquidSegmentedControlView;

// The content of the custom background popover: the "Solid" / "Gradient" switch over the editor of the
// chosen kind. Switching writes nothing; an edit in the shown editor writes its value and then the
// background mode it implies (solid, or gradient for a colour or angle of the gradient), each through
// the host's own binding, so the host sees the value before the mode. It opens on the initial mode
// every time it is made. The host calls refresh() after changing the values itself.
class ColorBackgroundPickerBody final : public QWidget {
public:
    static constexpr int fixedWidth = 260;

    ColorBackgroundPickerBody(LiquidBinding<RGBAColor> solidSelection, LiquidBinding<std::vector<RGBAColor>> gradientSelection,
        LiquidBinding<CanvasBackgroundMode> mode, ColorBackgroundPickerMode initialMode, std::optional<LiquidBinding<double>> gradientAngle = std::nullopt,
        std::function<void(bool)> onGradientAngleEditingChanged = {}, QWidget* parent = nullptr);

    ColorBackgroundPickerMode pickerMode() const { return m_pickerMode; }
    void setPickerMode(ColorBackgroundPickerMode);
    void refresh();

    LiquidSegmentedControlView* modeSwitch() const { return m_modeSwitch; }
    // The editor shown now; the other is none.
    HSBColorPickerView* solidEditor() const { return m_solidEditor; }
    GradientDualColorPickerContent* gradientEditor() const { return m_gradientEditor; }

private:
    void showEditor();

    LiquidBinding<RGBAColor> m_solidSelection;
    LiquidBinding<std::vector<RGBAColor>> m_gradientSelection;
    LiquidBinding<CanvasBackgroundMode> m_mode;
    std::optional<LiquidBinding<double>> m_gradientAngle;
    std::function<void(bool)> m_onGradientAngleEditingChanged;
    ColorBackgroundPickerMode m_pickerMode;
    LiquidSegmentedControlView* m_modeSwitch = nullptr;
    QPointer<HSBColorPickerView> m_solidEditor;
    QPointer<GradientDualColorPickerContent> m_gradientEditor;
};

}
