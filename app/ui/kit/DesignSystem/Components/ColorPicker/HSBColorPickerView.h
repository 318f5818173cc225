#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HexColorDraft.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/Utilities/ViewEnvironment.h"
#include "platform/signal/Connection.h"
#include "platform/uuid/Uuid.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLineEdit;

namespace kestrovane {

class DSButton;
class EditorPendingInputCommit;
class GradientValueSlider;
class SBArea;
class ScreenColorSampler;

// Set by a host to run in place of the screen sampler when the eyedropper is pressed (a test, a
// preview); the application sets none.
using ScreenColorSamplingOverride = std::function<void()>;
inline constexpr ViewEnvironmentKey<ScreenColorSamplingOverride> screenColorSamplingOverride { "screenColorSamplingOverride" };

// The inline colour editor: the saturation–brightness square, the hue slider, and a row of the
// eyedropper, a swatch of the bound colour and the hex field. It keeps its own hue, saturation and
// brightness, so a grey keeps the hue the user chose and black keeps the saturation too; every colour
// it makes is opaque, and it writes the bound colour only when it really changes. The square and the
// slider write at once; the hex field writes on Return, on focus loss within the window, on the
// editor's commit request and when the picker is hidden, and while its text differs from the bound
// colour it holds a pending mark with the editor's input channel (found in the view environment).
// The owner calls refreshColor() after changing the colour itself. An owner that deletes a shown
// picker hides it first, so that its typed text is committed while everything it writes to exists.
class HSBColorPickerView final : public QWidget {
public:
    HSBColorPickerView(LiquidBinding<RGBAColor> rgba, std::string accessibilityIDPrefix, QWidget* parent = nullptr);
    ~HSBColorPickerView() override;

    // Brings the controls to the bound colour when it changed since the picker last saw it.
    void refreshColor();

    double hue() const { return m_hue; }
    double saturation() const { return m_saturation; }
    double brightness() const { return m_brightness; }
    const HexColorDraft& hexDraft() const { return m_hexDraft; }
    const Uuid& pendingInputOwner() const { return m_pendingInputOwner; }
    const std::string& accessibilityIDPrefix() const { return m_prefix; }

    SBArea* saturationBrightnessArea() const { return m_area; }
    GradientValueSlider* hueSlider() const { return m_hueSlider; }
    DSButton* eyedropper() const { return m_eyedropper; }
    QLineEdit* hexField() const { return m_hexField; }

    // Applies the typed text when it names a new colour; always leaves the field showing the bound one.
    void commitHex();
    // The eyedropper's action: the environment's override alone when there is one, else the sampler.
    void sampleColorFromScreen();
    // The sampler the eyedropper uses in place of the desktop's (for tests).
    void setScreenColorSampler(std::unique_ptr<ScreenColorSampler>);

    bool eventFilter(QObject*, QEvent*) override;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    class Swatch;

    RGBAColor boundColor() const { return m_rgba.get(); }
    EditorPendingInputCommit* pendingInputCommit() const;
    void setPending(bool);
    void subscribeToCommitRequests();

    void applyHSB();
    void synchronizeControls(const RGBAColor&);
    void applyRGBA(const RGBAColor&);
    void writeColor(const RGBAColor&);
    void setHueSaturationBrightness(const RGBAColor::HSB&);

    void resetHexDraft(const RGBAColor&);
    void hexEdited(const QString&);
    void showHexDraft();
    void refreshControls();

    LiquidBinding<RGBAColor> m_rgba;
    std::string m_prefix;
    double m_hue;
    double m_saturation;
    double m_brightness;
    HexColorDraft m_hexDraft;
    Uuid m_pendingInputOwner;
    // The bound colour as the picker last saw it, bit for bit, so that an unchanged NaN is no change.
    RGBAColor m_observedColor;
    const EditorPendingInputCommit* m_subscribedTo = nullptr;
    Connection m_commitRequests;
    std::unique_ptr<ScreenColorSampler> m_sampler;

    SBArea* m_area = nullptr;
    GradientValueSlider* m_hueSlider = nullptr;
    DSButton* m_eyedropper = nullptr;
    Swatch* m_swatch = nullptr;
    QLineEdit* m_hexField = nullptr;
};

}
