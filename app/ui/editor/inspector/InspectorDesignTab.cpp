#include "app/ui/editor/inspector/InspectorDesignTab.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/inspector/InspectorFade.h"
#include "app/ui/editor/inspector/InspectorFrameSection.h"
#include "app/ui/editor/inspector/InspectorSliderEdit.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroup.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "platform/text/NumberText.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// The padding as shown: what the scale leaves, never below 0; a scale that is no number shows none.
double shownPadding(double canvasScale) { return std::isfinite(canvasScale) ? std::max(0.0, 1 - canvasScale) : 0; }

std::vector<LiquidSegmentedItem<InspectorBackgroundMode>> backgroundModeItems()
{
    return {
        { InspectorBackgroundMode::image, inspectorText("Image"), "bgMode_image" },
        { InspectorBackgroundMode::blur, inspectorText("Blur"), "bgMode_blur" },
        { InspectorBackgroundMode::color, inspectorText("backgroundMode.color"), "bgMode_color" },
    };
}

}

InspectorDesignTab::InspectorDesignTab(EditorViewModel& editor, std::function<void()> onFrameContentExpanded, std::function<void()> onStyleMutation,
    LiquidControlServices services, WorkerPool* swatchPool, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_onStyleMutation(std::move(onStyleMutation))
    , m_services(services)
    , m_swatchPool(swatchPool)
    , m_selectedMode(initialBackgroundMode(*editor.project))
    , m_seenProject(editor.project->id)
    , m_seenMode(m_selectedMode)
    , m_laterSync(*this, [this] { sync(); })
{
    setObjectName("inspectorDesign_root");
    auto* stack = DS::column(22, this);
    stack->setAlignment(Qt::AlignTop);

    m_padding = new LiquidPillSlider(QString::fromStdString(inspectorText("Padding")),
        { [this] { return shownPadding(m_editor.project->look.canvasScale); },
            [this](double padding) {
                styleMutation();
                m_editor.look().setCanvasScale(1 - padding);
            } },
        { 0, 0.5 }, {}, {}, [](double padding) { return NumberText::whole(std::max(0.0, padding * 100)) + "%"; },
        InspectorSliderEdit::onEditingChanged(m_editor, PreviewRefreshKind::look), true, true, m_services);
    m_padding->setObjectName("inspectorDesign_padding");
    m_modeSwitch = new LiquidSegmentedControl<InspectorBackgroundMode>(backgroundModeItems(),
        { [this] { return m_selectedMode; }, [this](InspectorBackgroundMode mode) { selectBackgroundMode(mode); } }, LiquidSegmentedSize::modeSwitch,
        m_services);
    m_modeSwitch->setObjectName("inspectorDesign_backgroundMode");
    m_modeSwitch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_blur = new LiquidPillSlider(QString::fromStdString(inspectorText("Blur")),
        { [this] { return m_editor.project->look.canvasBackgroundBlurRadius; },
            [this](double radius) {
                styleMutation();
                m_editor.look().setCanvasBackgroundBlurRadius(radius);
            } },
        { 0, 120 }, {}, {}, [](double radius) { return NumberText::whole(radius); },
        InspectorSliderEdit::onEditingChanged(m_editor, PreviewRefreshKind::background), true, true, m_services);
    m_blur->setObjectName("inspectorDesign_backgroundBlur");
    m_modeContent = new QWidget;
    m_modeContent->setObjectName("inspectorDesign_backgroundModeContent");
    m_modeContent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    DS::column(0, m_modeContent)->addWidget(m_blur);
    m_background = new LiquidGroup("Background", { m_padding, m_modeSwitch, m_modeContent });
    stack->addWidget(m_background);

    m_frame = new InspectorFrameSection(editor, std::move(onFrameContentExpanded), [this] { styleMutation(); }, m_services);
    stack->addWidget(m_frame);

    m_projectChanges = m_editor.project.changes().connect([this](const Project&) { m_laterSync.schedule(); });
    auto& look = m_editor.look();
    m_recommendationChanges[0] = look.recommendedBackgrounds().changes().connect([this](const auto&) { m_laterSync.schedule(); });
    m_recommendationChanges[1] = look.recommendedGradients().changes().connect([this](const auto&) { m_laterSync.schedule(); });
    m_recommendationChanges[2] = look.recommendedMeshGradients().changes().connect([this](const auto&) { m_laterSync.schedule(); });
    m_blur->setVisible(m_selectedMode == InspectorBackgroundMode::blur);
    sync();
}

InspectorDesignTab::~InspectorDesignTab()
{
    m_projectChanges.disconnect();
    for (auto& connection : m_recommendationChanges)
        connection.disconnect();
    // The controls with pickers go while this is whole: a picker commits a typed colour through it.
    delete m_colorGrid;
    delete m_imageGrid;
    delete m_frame;
}

void InspectorDesignTab::showStylePresets(InspectorStylePresetPicker::Inputs inputs)
{
    if (m_stylePicker)
        return;
    m_stylePicker = new InspectorStylePresetPicker(std::move(inputs));
    auto* group = new LiquidGroup("Presets", { m_stylePicker });
    group->setObjectName("inspectorDesign_stylePreset");
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, group);
}

void InspectorDesignTab::styleMutation()
{
    if (m_onStyleMutation)
        m_onStyleMutation();
}

void InspectorDesignTab::selectBackgroundMode(InspectorBackgroundMode mode)
{
    if (mode == m_selectedMode)
        return;
    const CanvasBackgroundMode current = m_editor.project->look.canvasBackgroundMode;
    m_selectedMode = mode;
    // The user's gradient or mesh stays when the switch moves to the colours.
    if (!(mode == InspectorBackgroundMode::color && isColorBackgroundMode(current))) {
        const CanvasBackgroundMode target = canvasBackgroundMode(mode);
        if (target != current) {
            m_editor.look().setCanvasBackgroundMode(target);
            styleMutation();
            m_editor.look().revealBackgroundPaddingIfNeeded();
        }
    }
    sync();
}

void InspectorDesignTab::sync()
{
    m_laterSync.done();
    const Project& project = *m_editor.project;
    const InspectorBackgroundMode implied = initialBackgroundMode(project);
    std::optional<StylePresetSelection> styleSelection;
    if (activeStyleSelection.get)
        styleSelection = activeStyleSelection.get();
    const bool styleApplied = m_seenStyleSelection && styleSelection && styleSelection != *m_seenStyleSelection;
    if (project.id != m_seenProject || implied != m_seenMode || styleApplied)
        m_selectedMode = implied;
    if (activeStyleSelection.get)
        m_seenStyleSelection = styleSelection;
    m_seenProject = project.id;
    m_seenMode = implied;
    m_modeSwitch->refreshSelection();
    syncModeContent();
    m_padding->refreshValue();
    if (m_stylePicker)
        m_stylePicker->refresh();
}

}
