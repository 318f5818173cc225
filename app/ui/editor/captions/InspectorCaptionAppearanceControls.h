#pragma once

#include "app/model/captions/CaptionAppearance.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QPushButton;

namespace kestrovane {

class CaptionAppearanceSampleButton;
class DSButton;
class EditorViewModel;
class InspectorColorPopoverButton;
class InspectorFramePillRow;
class LiquidPillSlider;

// How burned-in captions look: a card per style ("Dark", "Light", "Outline") with a live sample, the
// "Size" slider and the colour row with its picker and Reset. Every change goes through the editor's
// caption appearance operations; a slider drag or keyboard burst, and one opening of the colour
// popover, each become one "Caption Appearance" step, and a style card is a step of its own.
class InspectorCaptionAppearanceControls final : public QWidget {
public:
    static constexpr int cardSpacing = 8;
    static constexpr int popoverWidth = 200;

    explicit InspectorCaptionAppearanceControls(std::shared_ptr<EditorViewModel>, LiquidControlServices = {}, QWidget* parent = nullptr);
    ~InspectorCaptionAppearanceControls() override;

    CaptionAppearanceSampleButton& styleCard(CaptionAppearance::Style) const;
    LiquidPillSlider& sizeSlider() const { return *m_size; }
    InspectorFramePillRow& colorRow() const { return *m_colorRow; }
    InspectorColorPopoverButton& colorButton() const { return *m_color; }
    // Only while the popover is open.
    DSButton* resetButton() const;
    bool isPickingColor() const { return m_isPickingColor; }

    // "100%": the scale in whole percent, halves away from zero.
    static std::string sizeText(double scale);
    // The colour the captions are drawn in: the custom one, else the style's own.
    static RGBAColor effectiveColor(const CaptionAppearance&);

    // Reads the project's appearance into the controls now; they do so by themselves on the turn after
    // each change of the project.
    void refresh();

protected:
    void hideEvent(QHideEvent*) override;

private:
    class ColorPopoverContent;

    void show(const CaptionAppearance&);
    QWidget* makeColorContent();
    void setPickingColor(bool);

    std::shared_ptr<EditorViewModel> m_viewModel;
    std::array<CaptionAppearanceSampleButton*, 3> m_cards {};
    LiquidPillSlider* m_size;
    InspectorColorPopoverButton* m_color;
    InspectorFramePillRow* m_colorRow;
    bool m_isPickingColor = false;
    NextTurnRefresh m_refresh;
    std::vector<Connection> m_connections;
};

}
