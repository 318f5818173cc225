#include "app/ui/editor/inspector/InspectorFrameSection.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/inspector/BorderColorSwatch.h"
#include "app/ui/editor/inspector/InspectorBorderAdvancedControls.h"
#include "app/ui/editor/inspector/InspectorBorderControls.h"
#include "app/ui/editor/inspector/InspectorFade.h"
#include "app/ui/editor/inspector/InspectorIdentifiers.h"
#include "app/ui/editor/inspector/InspectorSliderEdit.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroup.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/exec/MainExecutor.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double shownCornerRadius(double radius) { return std::isnan(radius) ? 0 : std::clamp(radius, 0.0, 80.0); }
double shownShadowOpacity(double opacity) { return std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0, 1.0); }

std::vector<LiquidSegmentedItem<InspectorFrameType>> frameTypeItems()
{
    std::vector<LiquidSegmentedItem<InspectorFrameType>> items;
    for (const auto type : { InspectorFrameType::none, InspectorFrameType::border, InspectorFrameType::mockup })
        items.push_back({ type, inspectorText(frameTypeLabelKey(type)), "deviceFrameType_" + std::string(rawValue(type)) });
    return items;
}

}

InspectorFrameSection::InspectorFrameSection(EditorViewModel& editor, std::function<void()> onFrameContentExpanded,
    std::function<void()> onStyleMutation, LiquidControlServices services, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_onFrameContentExpanded(std::move(onFrameContentExpanded))
    , m_onStyleMutation(std::move(onStyleMutation))
    , m_services(services)
    , m_selectedFrameType(frameType(editor.project->look))
    , m_laterSync(*this, [this] { sync(); })
{
    setObjectName("inspectorDesign_frame");
    m_typeSegment = new LiquidSegmentedControl<InspectorFrameType>(frameTypeItems(),
        { [this] { return m_selectedFrameType; }, [this](InspectorFrameType type) { selectFrameType(type); } }, LiquidSegmentedSize::modeSwitch,
        m_services);
    m_typeSegment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_mockup = makeMockupControls();
    m_border = new InspectorBorderControls(m_editor, [this] { styleMutation(); }, m_services);
    m_radius = new LiquidPillSlider(QString::fromStdString(inspectorText("Radius")),
        { [this] { return shownCornerRadius(m_editor.project->look.contentCornerRadius); },
            [this](double radius) {
                styleMutation();
                m_editor.look().setContentCornerRadius(radius);
            } },
        { 0, 80 }, {}, {}, [](double radius) { return wholePixelText(radius); }, InspectorSliderEdit::onEditingChanged(m_editor, PreviewRefreshKind::look),
        true, true, m_services);
    m_radius->setObjectName("inspectorDesign_radius");
    m_shadow = new LiquidPillSlider(QString::fromStdString(inspectorText("Shadow")),
        { [this] { return shownShadowOpacity(m_editor.project->look.contentShadowOpacity); },
            [this](double opacity) {
                styleMutation();
                m_editor.look().setContentShadowOpacity(opacity);
            } },
        { 0, 1 }, {}, {}, [](double opacity) { return percentText(opacity); }, InspectorSliderEdit::onEditingChanged(m_editor, PreviewRefreshKind::look),
        true, true, m_services);
    m_shadow->setObjectName("inspectorDesign_shadow");
    m_advanced = new InspectorBorderAdvancedControls(m_editor,
        { [this] { return m_isBorderAdvancedExpanded; }, [this](bool expanded) { m_isBorderAdvancedExpanded = expanded; } },
        [this] {
            if (m_onFrameContentExpanded)
                m_onFrameContentExpanded();
        },
        [this] { styleMutation(); }, m_services);
    m_group = new LiquidGroup("Frame", { m_typeSegment, m_mockup, m_border, m_radius, m_shadow, m_advanced });
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_group);
    // Given more height than it asks, the section keeps its rows together at the top.
    stack->addStretch(1);

    const Project& project = *m_editor.project;
    m_seen = { project.id, project.look.deviceFrameStyle, project.look.deviceFrameColorway, project.look.contentBorderEnabled,
        InspectorDeviceMockup::isRotatable(project.look.deviceFrameStyle) };
    m_projectChanges = m_editor.project.changes().connect([this](const Project&) { m_laterSync.schedule(); });
    // The first look shows what is there, without reacting to it.
    m_mockup->hide();
    m_border->hide();
    m_advanced->hide();
    sync();
}

InspectorFrameSection::~InspectorFrameSection()
{
    m_projectChanges.disconnect();
    // The border controls go while this is whole: their picker commits a typed colour through it.
    delete m_border;
}

DSAnimation InspectorFrameSection::rowFade() const
{
    return m_services.motionOrShared().reduceMotion() ? DS::Motion::quickFade : DS::Motion::panelTransition;
}

void InspectorFrameSection::styleMutation()
{
    if (m_onStyleMutation)
        m_onStyleMutation();
}

void InspectorFrameSection::setSelectedFrameType(InspectorFrameType type)
{
    if (type == m_selectedFrameType)
        return;
    m_selectedFrameType = type;
    // The advanced border controls close whenever the type changes.
    m_isBorderAdvancedExpanded = false;
    m_advanced->sync();
}

void InspectorFrameSection::selectFrameType(InspectorFrameType type)
{
    if (type == m_selectedFrameType)
        return;
    setSelectedFrameType(type);
    styleMutation();
    EditorLook& look = m_editor.look();
    switch (type) {
    case InspectorFrameType::none:
        look.setDeviceFrameStyle(DeviceFrameStyle::none);
        look.setContentBorderEnabled(false);
        break;
    case InspectorFrameType::border:
        look.setDeviceFrameStyle(DeviceFrameStyle::none);
        if (!(m_editor.project->look.contentBorderColor.a > 0))
            look.setContentBorderBlend(BorderColorSwatch::defaultBlend);
        look.setContentBorderEnabled(true);
        break;
    case InspectorFrameType::mockup:
        look.setContentBorderEnabled(false);
        if (m_editor.project->look.deviceFrameStyle == DeviceFrameStyle::none)
            look.restoreLastDeviceFrameSelection();
        break;
    }
    sync();
}

// What changed since the last look, in this order: another project, the frame style, the colourway,
// entering the rotatable styles, the border switch.
void InspectorFrameSection::react()
{
    const Project& project = *m_editor.project;
    const ProjectLook& look = project.look;
    const Seen now { project.id, look.deviceFrameStyle, look.deviceFrameColorway, look.contentBorderEnabled,
        InspectorDeviceMockup::isRotatable(look.deviceFrameStyle) };
    const Seen before = std::exchange(m_seen, now);
    if (now.projectID != before.projectID) {
        setSelectedFrameType(frameType(look));
        m_isBorderAdvancedExpanded = false;
        m_advanced->sync();
        m_sessionLegacyColorways.clear();
        return;
    }
    if (now.style != before.style) {
        setSelectedFrameType(now.style != DeviceFrameStyle::none ? InspectorFrameType::mockup : frameType(look));
        m_sessionLegacyColorways.clear();
        rememberLegacyColorwayIfNeeded();
    }
    if (now.colorway != before.colorway)
        rememberLegacyColorwayIfNeeded();
    if (now.rotatable && !before.rotatable && m_onFrameContentExpanded) {
        // Once the orientation row has its place, so that the host scrolls to where it really is.
        m_services.executorOrShared().post([self = QPointer(this)] {
            if (self && self->m_onFrameContentExpanded)
                self->m_onFrameContentExpanded();
        });
    }
    if (now.borderEnabled != before.borderEnabled && look.deviceFrameStyle == DeviceFrameStyle::none)
        setSelectedFrameType(now.borderEnabled ? InspectorFrameType::border : InspectorFrameType::none);
}

void InspectorFrameSection::sync()
{
    m_laterSync.done();
    react();
    const Project& project = *m_editor.project;
    const DSAnimation fade = rowFade();
    m_typeSegment->setObjectName(inspectorIdentifier("deviceFrameTypeSelection_", m_selectedFrameType));
    m_typeSegment->refreshSelection();
    InspectorFade::setShown(*m_mockup, m_selectedFrameType == InspectorFrameType::mockup, fade);
    InspectorFade::setShown(*m_border, m_selectedFrameType == InspectorFrameType::border, fade);
    InspectorFade::setShown(*m_radius, project.look.deviceFrameStyle == DeviceFrameStyle::none && !project.isWindowCapture, fade);
    InspectorFade::setShown(*m_advanced, m_selectedFrameType == InspectorFrameType::border, fade);
    m_radius->refreshValue();
    m_shadow->refreshValue();
    syncMockupControls();
}

}
