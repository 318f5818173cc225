#pragma once

#include "app/model/presets/StylePresetSelection.h"
#include "app/ui/editor/inspector/InspectorBackgroundMode.h"
#include "app/ui/editor/inspector/InspectorStylePresetPicker.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidImageBackgroundGrid.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/MixedColorBackgroundSwatchGrid.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"
#include "platform/uuid/Uuid.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

namespace kestrovane {

class EditorViewModel;
class WorkerPool;
class InspectorFrameSection;
class LiquidGroup;
class LiquidPillSlider;
class LiquidSegmentedControlView;

// The inspector's design tab: the "Background" group (the padding around the recording, the background
// mode switch of pictures, blur and colours, and the chosen mode's controls) over the "Frame" group. The
// mode switch shows the user's last choice and follows the project when its background mode changes
// elsewhere (undo, automation) or another project opens; choosing the colours while the project is on a
// gradient or mesh keeps them. Every look change is preceded by onStyleMutation; choosing what is in
// effect calls nothing. The "Presets" group with the style picker comes above the background.
class InspectorDesignTab final : public QWidget {
public:
    // onFrameContentExpanded runs when the frame section grew at its end (the pane scrolls there).
    // The swatch pool reads the pictures' thumbnails and renders the meshes; the application's when none.
    InspectorDesignTab(EditorViewModel&, std::function<void()> onFrameContentExpanded, std::function<void()> onStyleMutation,
        LiquidControlServices = {}, WorkerPool* swatchPool = nullptr, QWidget* parent = nullptr);
    ~InspectorDesignTab() override;

    // Reads the editor again now; published changes do it on the next turn of the event loop.
    void sync();
    // Puts the "Presets" group with the style picker above the background.
    void showStylePresets(InspectorStylePresetPicker::Inputs);
    // While the presets group is shown.
    InspectorStylePresetPicker* stylePicker() const { return m_stylePicker; }

    InspectorBackgroundMode selectedBackgroundMode() const { return m_selectedMode; }
    void selectBackgroundMode(InspectorBackgroundMode);

    LiquidGroup& backgroundGroup() const { return *m_background; }
    LiquidPillSlider& paddingSlider() const { return *m_padding; }
    LiquidSegmentedControlView& modeSwitch() const { return *m_modeSwitch; }
    LiquidPillSlider& blurSlider() const { return *m_blur; }
    // The colours of the colour mode while it is shown; made anew, its sections collapsed, each time.
    MixedColorBackgroundSwatchGrid* colorGrid() const { return m_colorGrid; }
    // The background pictures of the image mode while it is shown.
    LiquidImageBackgroundGrid* imageGrid() const { return m_imageGrid; }

    // The add swatch's action: a picture the user picks (an image by its content, else "The file is not
    // an image." and nothing changes) is copied into the application's own folder when storage allows
    // new work (else, or when the copy fails, it is used where it is), added and chosen.
    void pickCustomBackgroundImage();
    // The style preset the pane regards as active: when one is applied the mode switch shows the mode
    // of the project it made. None by default.
    LiquidBinding<std::optional<StylePresetSelection>> activeStyleSelection;
    // Replaces the whole pick (a host of its own); none by default.
    std::function<void()> onChooseCustomBackground;
    // Asks the user for one existing file; the desktop's open dialog unless a test gives its own.
    std::function<std::optional<std::filesystem::path>()> pickPictureFile;
    // The notice for a picked file that is no picture, while it is shown.
    QWidget* notImageNotice() const { return m_notImageNotice; }
    InspectorFrameSection& frameSection() const { return *m_frame; }

private:
    void styleMutation();
    // In InspectorDesignTabBackground.cpp: the chosen mode's controls.
    void syncModeContent();
    MixedColorBackgroundSwatchGrid* makeColorGrid();
    LiquidImageBackgroundGrid::Values imageGridValues();
    void writeBackground(const std::function<void()>& write);
    void setColorMode(CanvasBackgroundMode);

    EditorViewModel& m_editor;
    std::function<void()> m_onStyleMutation;
    LiquidControlServices m_services;
    WorkerPool* m_swatchPool;
    InspectorBackgroundMode m_selectedMode;
    // What the mode switch last followed: the project and the mode it implied.
    Uuid m_seenProject;
    InspectorBackgroundMode m_seenMode;
    // The active style as last seen; none before the first look, which only records it.
    std::optional<std::optional<StylePresetSelection>> m_seenStyleSelection;
    QPointer<InspectorStylePresetPicker> m_stylePicker;
    LiquidGroup* m_background;
    LiquidPillSlider* m_padding;
    LiquidSegmentedControlView* m_modeSwitch;
    QWidget* m_modeContent;
    LiquidPillSlider* m_blur;
    QPointer<MixedColorBackgroundSwatchGrid> m_colorGrid;
    QPointer<LiquidImageBackgroundGrid> m_imageGrid;
    QPointer<QWidget> m_notImageNotice;
    Connection m_recommendationChanges[3];
    InspectorFrameSection* m_frame;
    NextTurnRefresh m_laterSync;
    Connection m_projectChanges;
};

}
