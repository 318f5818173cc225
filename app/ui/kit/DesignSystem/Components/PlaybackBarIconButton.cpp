#include "app/ui/kit/DesignSystem/Components/PlaybackBarIconButton.h"

#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarKeyboardFocus.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"
#include "app/ui/kit/DesignSystem/ContrastPreferences.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

std::optional<std::string> tooltipText(const std::string& text)
{
    return text.empty() ? std::nullopt : std::optional(text);
}

}

PlaybackBarIconButton::PlaybackBarIconButton(
    Inputs inputs, std::function<void()> onSpace, std::function<void()> action, LiquidControlServices services, QWidget* parent)
    : QAbstractButton(parent)
    , m_inputs(std::move(inputs))
    , m_onSpace(std::move(onSpace))
    , m_action(std::move(action))
    , m_services(services)
{
    DSAccessible::installFactory();
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    const auto run = [this] {
        if (m_action)
            m_action();
    };
    m_focus = editorToolbarKeyboardFocus(*this, cornerRadius, { .onActivate = run, .onSpace = m_onSpace });
    m_tooltip = editorToolbarTooltip(*this, tooltipText(m_inputs.tooltip), m_services);
    m_tooltip->setSuppressed(m_inputs.isTooltipSuppressed);
    m_hover = new DSMovementAnimator(0, [this](double) { update(); }, this);
    m_contrastChange = m_services.contrastOrShared().didChange().connect([this] { update(); });
    connect(this, &QAbstractButton::clicked, this, run);
    setFixedSize(sizeHint());
}

PlaybackBarIconButton::~PlaybackBarIconButton() = default;

void PlaybackBarIconButton::setInputs(Inputs inputs)
{
    if (inputs == m_inputs)
        return;
    const bool resized = inputs.size != m_inputs.size;
    m_inputs = std::move(inputs);
    m_tooltip->setText(tooltipText(m_inputs.tooltip));
    m_tooltip->setSuppressed(m_inputs.isTooltipSuppressed);
    if (resized)
        setFixedSize(sizeHint());
    update();
}

void PlaybackBarIconButton::setAccessibilityTexts(AccessibilityTexts texts)
{
    m_accessibility = std::move(texts);
}

PlaybackBarIconLabel PlaybackBarIconButton::label() const
{
    return {
        .icon = m_inputs.icon,
        .isActive = m_inputs.isActive,
        .hover = m_hover->value(),
        .iconFont = m_inputs.iconFont,
        .size = m_inputs.size,
        .restForeground = m_inputs.restForeground,
        .cornerRadius = cornerRadius,
        .hoverFill = DS::Glass::Floating::controlFillHover,
        .increasesContrast = m_services.contrastOrShared().increaseContrast(),
    };
}

QSize PlaybackBarIconButton::sizeHint() const
{
    const auto side = [](double length) { return std::isfinite(length) && length > 0 ? static_cast<int>(std::ceil(length)) : 0; };
    return { side(m_inputs.size.width()), side(m_inputs.size.height()) };
}

void PlaybackBarIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    label().paint(painter, rect(), devicePixelRatioF());
}

// The whole frame takes clicks, transparent corners of the symbol included.
bool PlaybackBarIconButton::hitButton(const QPoint& point) const
{
    return rect().contains(point);
}

void PlaybackBarIconButton::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void PlaybackBarIconButton::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void PlaybackBarIconButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        followHover();
}

void PlaybackBarIconButton::setHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    followHover();
}

void PlaybackBarIconButton::followHover()
{
    const bool visible = hoverVisible();
    m_hover->animateTo(visible ? 1 : 0, DS::Motion::hover);
    m_tooltip->setHovered(visible);
}

QAccessibleInterface* PlaybackBarIconButton::createAccessibleInterface()
{
    return new DSAccessibleElement(*this,
        { [this] { return m_accessibility.label; }, [this] { return m_accessibility.value; }, [this] { return m_accessibility.hint; } },
        [this] { click(); });
}

}
