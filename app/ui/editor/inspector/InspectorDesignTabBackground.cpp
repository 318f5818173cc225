#include "app/ui/editor/inspector/InspectorDesignTab.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/inspector/InspectorFade.h"
#include "app/ui/editor/inspector/InspectorSliderEdit.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/MixedColorBackgroundSwatchGrid.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"

#include <QVBoxLayout>

namespace kestrovane {

namespace {

// The grid's solid or gradient switch: pictures and blur read as solid, a mesh as a gradient.
CanvasBackgroundMode colorModeShown(CanvasBackgroundMode mode)
{
    switch (mode) {
    case CanvasBackgroundMode::gradient:
    case CanvasBackgroundMode::meshGradient:
        return CanvasBackgroundMode::gradient;
    default:
        return CanvasBackgroundMode::solid;
    }
}

MixedColorBackgroundSwatchGrid::Values colorGridValues(const EditorViewModel& editor)
{
    const Project& project = *editor.project;
    return { .solidRecommendations = *editor.look().recommendedBackgrounds(),
        .gradientRecommendations = *editor.look().recommendedGradients(),
        .showsTransparentOption = project.mediaKind == MediaKind::screenshot,
        .activeMode = project.look.canvasBackgroundMode,
        .meshRecommendations = *editor.look().recommendedMeshGradients(),
        .meshSelection = project.look.canvasMeshGradient };
}

}

// A change of the controls: the host first, then the write, then the padding the first background asks.
void InspectorDesignTab::writeBackground(const std::function<void()>& write)
{
    styleMutation();
    write();
    m_editor.look().revealBackgroundPaddingIfNeeded();
}

void InspectorDesignTab::setColorMode(CanvasBackgroundMode mode)
{
    if (mode != CanvasBackgroundMode::gradient && mode != CanvasBackgroundMode::solid)
        return;
    styleMutation();
    const CanvasBackgroundMode before = m_editor.project->look.canvasBackgroundMode;
    m_editor.look().setCanvasBackgroundMode(mode);
    if (mode != before)
        m_editor.look().revealBackgroundPaddingIfNeeded();
}

MixedColorBackgroundSwatchGrid* InspectorDesignTab::makeColorGrid()
{
    EditorLook& look = m_editor.look();
    MixedColorBackgroundSwatchGrid::Bindings bindings {
        .solidSelection = { [this] { return m_editor.project->look.canvasBackground; },
            [this](RGBAColor colour) { writeBackground([&] { m_editor.look().setCanvasBackground(colour); }); } },
        .gradientSelection = { [this] { return m_editor.look().canvasGradientColors(); },
            [this](std::vector<RGBAColor> colours) { writeBackground([&] { m_editor.look().setCanvasGradientColors(colours); }); } },
        .mode = { [this] { return colorModeShown(m_editor.project->look.canvasBackgroundMode); }, [this](CanvasBackgroundMode mode) { setColorMode(mode); } },
        .onSelectMesh = [this](const CanvasMeshGradient& mesh) { writeBackground([&] { m_editor.look().applyMeshGradientBackground(mesh); }); },
        .onSelectGradientPreset = [this](const std::vector<RGBAColor>& colours) { writeBackground([&] { m_editor.look().applyLinearGradientBackground(colours); }); },
        .gradientAngle = LiquidBinding<double> { [this] { return m_editor.project->look.canvasGradientAngle; },
            [this, &look](double degrees) {
                styleMutation();
                look.setCanvasGradientAngle(degrees);
            } },
        .onGradientAngleEditingChanged = InspectorSliderEdit::onEditingChanged(m_editor, PreviewRefreshKind::background),
    };
    auto* grid = new MixedColorBackgroundSwatchGrid(std::move(bindings), colorGridValues(m_editor), { .executor = m_services.executor });
    grid->setObjectName("inspectorDesign_backgroundColors");
    return grid;
}

void InspectorDesignTab::syncModeContent()
{
    const DSAnimation fade = DS::Motion::panelTransition;
    InspectorFade::setShown(*m_blur, m_selectedMode == InspectorBackgroundMode::blur, fade);
    m_blur->refreshValue();
    if (m_selectedMode != InspectorBackgroundMode::color) {
        delete m_colorGrid;
        return;
    }
    if (!m_colorGrid) {
        m_colorGrid = makeColorGrid();
        static_cast<QVBoxLayout*>(m_modeContent->layout())->addWidget(m_colorGrid);
        if (window()->isVisible())
            InspectorFade::in(*m_colorGrid, fade);
        return;
    }
    m_colorGrid->setValues(colorGridValues(m_editor));
    m_colorGrid->refresh();
}

}
