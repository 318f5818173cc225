#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/ContentBorderRecipe.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

namespace kestrovane {

class DeviceFrameSwatch;
class EditorViewModel;
class HSBColorPickerView;
class InspectorColorPopoverButton;
class LiquidBorderTile;

// The content border's style tiles (Outline, Inset, Glass, Matte) and its colour row, whose well opens
// the palette's five swatches, a divider and a colour picker. Choosing keeps the blend (the colour's
// alpha): a swatch or the picker changes red, green and blue only. Every change is preceded by the
// owner's onStyleMutation; choosing what is in effect calls neither. It reads the project at each
// change and writes only through the editor's look.
class InspectorBorderControls final : public QWidget {
public:
    InspectorBorderControls(EditorViewModel&, std::function<void()> onStyleMutation, LiquidControlServices = {}, QWidget* parent = nullptr);
    ~InspectorBorderControls() override;

    // Reads the editor again now; published changes do it on the next turn of the event loop.
    void sync();

    void selectBorderStyle(ContentBorderStyle);
    void setBorderRGBPreservingBlend(const RGBAColor&);

    QWidget& styleTiles() const { return *m_tiles; }
    LiquidBorderTile& tile(ContentBorderStyle) const;
    InspectorColorPopoverButton& colorWell() const { return *m_well; }
    // The swatches of the open popover, in palette order; empty while it is closed.
    std::vector<DeviceFrameSwatch*> swatches() const;
    HSBColorPickerView* picker() const { return m_picker; }

private:
    QWidget* makePopoverContent();

    EditorViewModel& m_editor;
    std::function<void()> m_onStyleMutation;
    LiquidControlServices m_services;
    QWidget* m_tiles;
    std::array<LiquidBorderTile*, 4> m_tileOf {};
    InspectorColorPopoverButton* m_well;
    std::vector<QPointer<DeviceFrameSwatch>> m_swatches;
    QPointer<HSBColorPickerView> m_picker;
    NextTurnRefresh m_laterSync;
    Connection m_projectChanges;
};

}
