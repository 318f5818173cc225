#pragma once

#include "app/model/look/CropRatioPreset.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace kestrovane {

class CropRatioPresetMenu;
class DSHoverAnimation;
class DrawToolIconButton;
class EditorToolbarPrimaryButton;
class EditorViewModel;
class LiquidDropdownTriggerContent;

// The preset a crop ratio shows as: the first whose ratio is exactly that one, `free` for none and for
// a ratio no preset has.
CropRatioPreset shownCropRatioPreset(const std::optional<double>& ratio);

// The row of crop mode: cancel, the aspect-ratio menu, rotate and flips for a screenshot, and "Apply
// Crop" once a rectangle is drawn. A video's identifiers carry the "videoCrop_" prefixes; Space
// activates its controls only in a screenshot.
class ScreenshotCropBar final : public QWidget {
public:
    static constexpr int spacing = 4;
    static constexpr int buttonWidth = 36;

    explicit ScreenshotCropBar(EditorViewModel&, QWidget* parent = nullptr);
    ~ScreenshotCropBar() override;

    DrawToolIconButton& cancelButton() const { return *m_cancel; }
    QAbstractButton& ratioButton() const { return *m_ratio; }
    CropRatioPreset shownPreset() const;
    bool showsRatioMenu() const { return m_showCropRatio; }
    DSPopover* ratioPopover() const { return m_popover; }
    CropRatioPresetMenu* ratioMenu() const { return m_menu; }
    EditorToolbarPrimaryButton* applyButton() const { return m_apply; }
    void toggleRatioMenu();
    void refresh();

private:
    void choose(CropRatioPreset);

    EditorViewModel& m_viewModel;
    bool m_isScreenshot;
    bool m_showCropRatio = false;
    DrawToolIconButton* m_cancel;
    QAbstractButton* m_ratio;
    LiquidDropdownTriggerContent* m_trigger;
    DSHoverAnimation* m_ratioHover;
    EditorToolbarPrimaryButton* m_apply = nullptr;
    QPointer<DSPopover> m_popover;
    QPointer<CropRatioPresetMenu> m_menu;
    NextTurnRefresh m_laterRefresh;
    std::vector<Connection> m_connections;
};

}
