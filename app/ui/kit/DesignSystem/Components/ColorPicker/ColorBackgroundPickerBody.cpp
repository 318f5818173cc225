#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorBackgroundPickerBody.h"

#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientDualColorPickerContent.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"

#include <QBoxLayout>

namespace kestrovane {

namespace {

// An editor that goes is hidden first, so that text typed into it is committed while everything it
// writes to is there, and deleted once the calls under way have returned.
void retire(QWidget* editor)
{
    if (!editor)
        return;
    editor->hide();
    editor->deleteLater();
}

}

ColorBackgroundPickerBody::ColorBackgroundPickerBody(LiquidBinding<RGBAColor> solidSelection, LiquidBinding<std::vector<RGBAColor>> gradientSelection,
    LiquidBinding<CanvasBackgroundMode> mode, ColorBackgroundPickerMode initialMode, std::optional<LiquidBinding<double>> gradientAngle,
    std::function<void(bool)> onGradientAngleEditingChanged, QWidget* parent)
    : QWidget(parent)
    , m_solidSelection(std::move(solidSelection))
    , m_gradientSelection(std::move(gradientSelection))
    , m_mode(std::move(mode))
    , m_gradientAngle(std::move(gradientAngle))
    , m_onGradientAngleEditingChanged(std::move(onGradientAngleEditingChanged))
    , m_pickerMode(initialMode)
{
    setFixedWidth(fixedWidth);
    auto* column = DS::column(12, this);
    column->setContentsMargins(14, 14, 14, 14);
    m_modeSwitch = new LiquidSegmentedControl<ColorBackgroundPickerMode>(
        { { ColorBackgroundPickerMode::solid, "Solid", "colorPickerMode_solid" },
            { ColorBackgroundPickerMode::gradient, "Gradient", "colorPickerMode_gradient" } },
        { [this] { return m_pickerMode; }, [this](ColorBackgroundPickerMode chosen) { setPickerMode(chosen); } }, LiquidSegmentedSize::modeSwitch);
    column->addWidget(m_modeSwitch);
    showEditor();
}

void ColorBackgroundPickerBody::setPickerMode(ColorBackgroundPickerMode mode)
{
    if (mode == m_pickerMode)
        return;
    m_pickerMode = mode;
    m_modeSwitch->refreshSelection();
    showEditor();
}

void ColorBackgroundPickerBody::refresh()
{
    if (m_solidEditor)
        m_solidEditor->refreshColor();
    if (m_gradientEditor)
        m_gradientEditor->refresh();
}

void ColorBackgroundPickerBody::showEditor()
{
    retire(m_solidEditor);
    retire(m_gradientEditor);
    auto* column = static_cast<QBoxLayout*>(layout());
    if (m_solidEditor)
        column->removeWidget(m_solidEditor);
    if (m_gradientEditor)
        column->removeWidget(m_gradientEditor);
    // Each edit writes its value, then the mode it implies.
    if (m_pickerMode == ColorBackgroundPickerMode::solid) {
        m_solidEditor = new HSBColorPickerView({ m_solidSelection.get,
                                                   [this](RGBAColor color) {
                                                       m_solidSelection.set(color);
                                                       m_mode.set(CanvasBackgroundMode::solid);
                                                   } },
            "hsbColorPicker");
        m_gradientEditor = nullptr;
        column->addWidget(m_solidEditor, 0, Qt::AlignTop);
        return;
    }
    std::optional<LiquidBinding<double>> committingAngle;
    if (m_gradientAngle) {
        committingAngle = LiquidBinding<double> { m_gradientAngle->get, [this](double angle) {
                                                     m_gradientAngle->set(angle);
                                                     m_mode.set(CanvasBackgroundMode::gradient);
                                                 } };
    }
    m_gradientEditor = new GradientDualColorPickerContent({ m_gradientSelection.get,
                                                              [this](std::vector<RGBAColor> colors) {
                                                                  m_gradientSelection.set(std::move(colors));
                                                                  m_mode.set(CanvasBackgroundMode::gradient);
                                                              } },
        std::move(committingAngle), m_onGradientAngleEditingChanged);
    m_solidEditor = nullptr;
    column->addWidget(m_gradientEditor, 0, Qt::AlignTop);
}

}
