#pragma once

#include "app/model/look/CanvasPolishPreset.h"
#include "app/model/presets/StylePresetSelection.h"
#include "app/model/presets/UserStylePreset.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class EditorViewModel;

// What the editor's style controls share with the window that hosts them: the active preset and the
// style menu's presentation, the saved presets and the actions that choose or save a style. The layout
// passes them to the inspector unchanged.
struct InspectorStyleInputs {
    LiquidBinding<std::optional<StylePresetSelection>> activeStyleSelection;
    LiquidBinding<bool> styleMenuPresented;
    std::vector<UserStylePreset> savedStylePresets;
    std::function<void(CanvasPolishPreset)> onSelectBuiltInStyle;
    std::function<void(const UserStylePreset&)> onSelectSavedStyle;
    std::function<void()> onSaveCurrentStyle;
    std::function<void()> onStyleMutation = [] {};
};

class ZoomPanel;

// The editor's inspector column: for now the zoom panel of the selected zoom span, which shows while a
// span is selected, and the inputs its tabs will use.
class InspectorPane final : public QWidget {
public:
    InspectorPane(std::shared_ptr<EditorViewModel>, InspectorStyleInputs, double topContentInset, double trailingContentInset,
        QWidget* parent = nullptr);

    const InspectorStyleInputs& styleInputs() const { return m_styleInputs; }
    double topContentInset() const { return m_topContentInset; }
    double trailingContentInset() const { return m_trailingContentInset; }
    ZoomPanel& zoomPanel() const { return *m_zoomPanel; }

private:
    std::shared_ptr<EditorViewModel> m_viewModel;
    InspectorStyleInputs m_styleInputs;
    double m_topContentInset;
    double m_trailingContentInset;
    ZoomPanel* m_zoomPanel;
};

}
