#include "app/ui/editor/annotations/AnnotationMotionControl.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/editor/annotations/AnnotationMotionPreview.h"
#include "app/ui/editor/annotations/VideoAnnotationChipContent.h"
#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarKeyboardFocus.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidDropdownTriggerContent.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/json/EnumRawValues.h"
#include "platform/text/Localizer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

using Entrance = VideoAnnotationTiming::Entrance;

}

AnnotationMotionTile::AnnotationMotionTile(Entrance entrance, bool isSelected, const Clock& clock, double openedAt, std::function<void()> action,
    QWidget* parent)
    : QAbstractButton(parent)
    , m_entrance(entrance)
    , m_isSelected(isSelected)
    , m_action(std::move(action))
{
    const QString title = QString::fromStdString(motionTitle(entrance));
    setObjectName(QString::fromStdString("videoAnnotation_motion_" + std::string(rawValue(entrance))));
    setAccessibleName(title);
    setAccessibleDescription(localizedText(isSelected ? "Selected" : "Not selected"));
    setToolTip(title);
    setFocusPolicy(Qt::StrongFocus);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(4);
    m_preview = new AnnotationMotionMiniPreview(clock, openedAt, isSelected, entrance, this);
    stack->addWidget(m_preview, 0, Qt::AlignHCenter);
    auto* caption = new QLabel(title, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(DS::Typography::caption());
    caption->setAlignment(Qt::AlignHCenter);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette colors = caption->palette();
    colors.setColor(QPalette::WindowText, DS::Colors::resolved(isSelected ? DS::Colors::System::label : DS::Colors::System::secondaryLabel));
    caption->setPalette(colors);
    stack->addWidget(caption);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    m_hover = new DSHoverAnimation(*this, DS::Glass::Motion::hoverIn, DS::Glass::Motion::hoverOut, [this] { update(); });
    dsKeyboardFocus(*this, cornerRadius, 0.62, 1.5, [this] {
        if (m_action)
            m_action();
    });
}

void AnnotationMotionTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pressed tile sinks a little.
    const double scale = isDown() ? 0.97 : 1;
    painter.translate(QRectF(rect()).center());
    painter.scale(scale, scale);
    painter.translate(-QRectF(rect()).center());
    LiquidCardBackground { cornerRadius, m_hover->amount() > 0.5, m_isSelected }.paint(painter, rect());
}

AnnotationMotionPicker::AnnotationMotionPicker(std::optional<Entrance> selection, std::function<void(Entrance)> onSelect, const Clock& clock,
    QWidget* parent)
    : QWidget(parent)
    , m_openedAt(clock.monotonicNow())
{
    setObjectName("videoAnnotation_motionPicker");
    setAccessibleName(localizedText("Motion"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    for (const Entrance entrance : motionEntrances) {
        auto* tile = new AnnotationMotionTile(entrance, selection == entrance, clock, m_openedAt, [onSelect, entrance] { onSelect(entrance); }, this);
        m_tiles.push_back(tile);
        row->addWidget(tile);
    }
}

AnnotationMotionControl::AnnotationMotionControl(EditorViewModel& viewModel, LiquidBinding<bool> isPresented, bool showsTitle, QWidget* parent)
    : QAbstractButton(parent)
    , m_viewModel(viewModel)
    , m_isPresented(std::move(isPresented))
    , m_showsTitle(showsTitle)
    , m_laterRefresh(*this, [this] { refresh(); })
{
    setObjectName("videoAnnotation_motion");
    setAccessibleName(localizedText("Motion"));
    setFocusPolicy(Qt::StrongFocus);
    auto* leading = DS::symbolLabel("circle.dotted.and.circle", DS::Icon::control(), DS::Colors::resolved(DS::Colors::System::secondaryLabel));
    m_trigger = new LiquidDropdownTriggerContent({}, leading, this);
    m_trigger->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_trigger);
    connect(this, &QAbstractButton::clicked, this, [this] { toggle(); });
    editorToolbarKeyboardFocus(*this, 6, {
        .onActivate = [this] { toggle(); },
        .onSpace = {},
        .onFocusChange = [this](bool focused) { m_viewModel.annotations().setAnnotationControlKeyboardFocus(m_focusID, focused); },
        .spaceActivates = viewModel.project->mediaKind == MediaKind::screenshot,
    });
    m_tooltip = editorToolbarTooltip(*this, std::nullopt);
    m_hover = new DSHoverAnimation(*this, [this] {
        m_tooltip->setHovered(m_hover->isHovering());
        refresh();
    });
    m_connections.push_back(viewModel.objectWillChange().connect([this] { m_laterRefresh.schedule(); }));
    refresh();
}

AnnotationMotionControl::~AnnotationMotionControl()
{
    m_connections.clear();
    delete m_popover.data();
    auto& scope = m_viewModel.annotations().isVideoAnnotationMotionScopeShown();
    if (*scope)
        scope.set(false);
    m_viewModel.annotations().setAnnotationControlKeyboardFocus(m_focusID, false);
}

std::string AnnotationMotionControl::title() const
{
    const auto entrance = m_viewModel.annotations().effectiveVideoAnnotationEntrance();
    return entrance ? motionTitle(*entrance) : Localizer::shared().localizedString("Mixed");
}

std::vector<std::string> AnnotationMotionControl::allTitles()
{
    std::vector<std::string> titles;
    for (const Entrance entrance : motionEntrances)
        titles.push_back(motionTitle(entrance));
    titles.push_back(Localizer::shared().localizedString("Mixed"));
    return titles;
}

std::string AnnotationMotionControl::tooltipText() const
{
    if (m_showsTitle)
        return Localizer::shared().localizedString("Motion");
    return fillPlaceholders(Localizer::shared().localizedString("Motion: %@"), { title() });
}

void AnnotationMotionControl::toggle()
{
    m_viewModel.annotations().finishAnnotationTextInput();
    m_isPresented.set(!m_isPresented.get());
    refresh();
}

void AnnotationMotionControl::refresh()
{
    m_laterRefresh.done();
    const std::string shown = title();
    const bool presented = m_isPresented.get();
    LiquidDropdownTriggerContent::Configuration configuration;
    configuration.title = shown;
    configuration.isPresented = presented;
    configuration.isHovering = isHovering();
    configuration.showsTitle = m_showsTitle;
    if (m_showsTitle)
        configuration.reservedTitles = allTitles();
    m_trigger->setConfiguration(configuration);
    m_trigger->adjustSize();
    setFixedSize(m_trigger->sizeHint());
    setAccessibleDescription(QString::fromStdString(shown));
    m_tooltip->setText(tooltipText());
    m_tooltip->setSuppressed(presented);
    syncPopover();
    syncScope();
}

void AnnotationMotionControl::syncPopover()
{
    if (m_isPresented.get() && !m_popover) {
        const Clock& clock = m_viewModel.services().mainExecutor->clock();
        m_picker = new AnnotationMotionPicker(m_viewModel.annotations().effectiveVideoAnnotationEntrance(), [this](Entrance entrance) {
            m_viewModel.annotations().applyVideoAnnotationEntrance(entrance);
            m_isPresented.set(false);
            refresh();
        }, clock);
        m_popover = new DSPopover(*this, m_picker, m_picker->sizeHint().width(), [this] {
            m_isPresented.set(false);
            refresh();
        });
        m_popover->show();
    } else if (!m_isPresented.get() && m_popover) {
        m_popover->hide();
        m_popover->deleteLater();
        m_popover = nullptr;
    }
}

// Written only when it changes, so the lane is not woken for nothing.
void AnnotationMotionControl::syncScope()
{
    if (!isVisible())
        return;
    const bool shown = isHovering() || m_isPresented.get();
    auto& scope = m_viewModel.annotations().isVideoAnnotationMotionScopeShown();
    if (*scope != shown)
        scope.set(shown);
}

// The trigger inside draws the button.
void AnnotationMotionControl::paintEvent(QPaintEvent*) { }

bool AnnotationMotionControl::isHovering() const { return m_hover && m_hover->isHovering(); }

void AnnotationMotionControl::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    syncScope();
}

// A control that goes leaves neither marks on the lane nor a focus record.
void AnnotationMotionControl::hideEvent(QHideEvent* event)
{
    auto& scope = m_viewModel.annotations().isVideoAnnotationMotionScopeShown();
    if (*scope)
        scope.set(false);
    m_viewModel.annotations().setAnnotationControlKeyboardFocus(m_focusID, false);
    QAbstractButton::hideEvent(event);
}

}
