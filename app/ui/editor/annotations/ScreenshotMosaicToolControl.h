#pragma once

#include "app/model/annotations/MosaicStyle.h"
#include "app/ui/editor/annotations/ScreenshotVariantToolControl.h"

#include <functional>
#include <vector>

namespace kestrovane {

class ScreenshotToolPickerIconButton;

// The two styles as picker items: pixelate, then blur; the current one marked.
class ScreenshotMosaicStylePickerMenu final : public QWidget {
public:
    ScreenshotMosaicStylePickerMenu(MosaicStyle selection, std::function<void(MosaicStyle)> onSelect, QWidget* parent = nullptr);

    void setSelection(MosaicStyle);
    const std::vector<ScreenshotToolPickerIconButton*>& items() const { return m_items; }

private:
    std::vector<ScreenshotToolPickerIconButton*> m_items;
};

// The mosaic tool in the tool row: the main half arms it in the current style, the chevron opens the
// style picker, and a choice arms the tool in that style (also the current one) and closes the picker.
class ScreenshotMosaicToolControl final : public ScreenshotVariantToolControl {
public:
    ScreenshotMosaicToolControl(EditorViewModel&, LiquidBinding<bool> isPresented, QWidget* parent = nullptr);

    ScreenshotMosaicStylePickerMenu* picker() const { return m_picker; }

private:
    ScreenshotSplitToolButton::Configuration configuration() override;
    QWidget* makePicker() override;
    void refreshPicker() override;
    MosaicStyle style() const;

    QPointer<ScreenshotMosaicStylePickerMenu> m_picker;
};

}
