#include "app/ui/editor/timeline/TimelineSpeedControl.h"

#include "app/ui/editor/timeline/ClipSpeedRules.h"
#include "app/ui/editor/timeline/TimelineSpeedPopoverContent.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarKeyboardFocus.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

constexpr double restOpacity = 0.5;
constexpr double hoverOpacity = 0.75;

QString speedControlText(const std::string& text) { return QString::fromStdString(text); }

}

TimelineSpeedControl::TimelineSpeedControl(Inputs inputs, Actions actions, double popoverWidth, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
    , m_popoverWidth(popoverWidth)
{
    DSAccessible::installFactory();
    setAttribute(Qt::WA_Hover);
    m_keyboardFocus = new EditorToolbarKeyboardFocus(*this, focusCornerRadius,
        { [this] { togglePopover(); }, m_actions.onSpace,
            [this](bool focused) {
                m_isTriggerFocused = focused;
                reportFocus();
            } });
    m_hoverAmount = new DSMovementAnimator(0, [this](double) { update(); }, this);
    refresh();
}

TimelineSpeedControl::~TimelineSpeedControl()
{
    // The owner is going away: the popover goes with it, without reporting back.
    delete m_popover.data();
}

void TimelineSpeedControl::setInputs(Inputs inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    if (m_content)
        m_content->setSelectedSpeed(m_inputs.selectedSpeed);
    refresh();
}

std::string TimelineSpeedControl::helpText() const
{
    const auto& localizer = Localizer::shared();
    if (!m_inputs.isCompact)
        return localizer.localizedString("Speed");
    return fillPlaceholders(localizer.localizedString("Speed %@"), { ClipSpeedRules::speedText(m_inputs.selectedSpeed) });
}

std::string TimelineSpeedControl::identifier(const char* base) const
{
    if (!m_inputs.usesLegacyAccessibilityIdentifier && m_inputs.identifierSuffix)
        return std::string(base) + "_" + *m_inputs.identifierSuffix;
    return base;
}

std::string TimelineSpeedControl::speedPickerAccessibilityIdentifier() const
{
    return identifier("output_speedPicker");
}

std::string TimelineSpeedControl::speedSliderAccessibilityIdentifier() const
{
    return identifier("output_speedSlider");
}

void TimelineSpeedControl::setPopoverPresented(bool presented)
{
    if (presented == m_isPopoverPresented)
        return;
    m_isPopoverPresented = presented;
    if (presented) {
        auto* content = new TimelineSpeedPopoverContent(
            m_inputs.selectedSpeed, speedSliderAccessibilityIdentifier(), [this](double speed) { m_actions.setSpeed(speed); },
            [this](bool focused) {
                m_isOptionFocused = focused;
                reportFocus();
            });
        m_content = content;
        m_popover = new DSPopover(*this, content, m_popoverWidth, [this] { setPopoverPresented(false); });
    } else {
        // Detached first: committing may publish a change that reaches this control again.
        QPointer<DSPopover> popover = std::exchange(m_popover, nullptr);
        QPointer<TimelineSpeedPopoverContent> content = std::exchange(m_content, nullptr);
        if (content)
            content->removed();
        if (popover) {
            popover->hide();
            popover->deleteLater();
        }
    }
    m_isOptionFocused = presented;
    reportFocus();
    update();
}

void TimelineSpeedControl::reportFocus()
{
    const bool focused = m_isTriggerFocused || m_isOptionFocused;
    if (m_reportedFocus == focused)
        return;
    m_reportedFocus = focused;
    if (m_actions.onFocusChange)
        m_actions.onFocusChange(focused);
}

double TimelineSpeedControl::foregroundOpacity() const
{
    if (m_isPopoverPresented)
        return 1;
    return restOpacity + (hoverOpacity - restOpacity) * m_hoverAmount->value();
}

QSize TimelineSpeedControl::sizeHint() const
{
    double width = 2 * insets + symbolSide;
    double height = symbolSide;
    if (!m_inputs.isCompact) {
        const QFontMetricsF metrics(DS::Typography::caption());
        width += itemSpacing + metrics.horizontalAdvance(speedControlText(ClipSpeedRules::speedText(m_inputs.selectedSpeed)));
        height = std::max(height, metrics.height());
    }
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height + 2 * insets)));
}

void TimelineSpeedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(foregroundOpacity());
    const QColor colour = DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::label));
    const QSize hint = sizeHint();
    // The row is centred in whatever the host gives.
    const double left = (width() - hint.width()) / 2.0 + insets;
    const double top = (height() - symbolSide) / 2;
    const QPixmap symbol = DS::Icon::symbol("speedometer", DS::Icon::control(), colour, devicePixelRatioF());
    painter.drawPixmap(QRectF(left, top, symbolSide, symbolSide), symbol, QRectF(symbol.rect()));
    if (m_inputs.isCompact)
        return;
    painter.setFont(DS::Typography::caption());
    painter.setPen(colour);
    const QRectF textRect(left + symbolSide + itemSpacing, 0, width(), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, speedControlText(ClipSpeedRules::speedText(m_inputs.selectedSpeed)));
}

void TimelineSpeedControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        togglePopover();
    event->accept();
}

void TimelineSpeedControl::enterEvent(QEnterEvent*)
{
    setHovering(true);
}

void TimelineSpeedControl::leaveEvent(QEvent*)
{
    setHovering(false);
}

void TimelineSpeedControl::setHovering(bool hovering)
{
    m_isHovering = hovering;
    m_hoverAmount->animateTo(hovering ? 1 : 0, DS::Motion::hover);
}

void TimelineSpeedControl::hideEvent(QHideEvent*)
{
    setPopoverPresented(false);
}

void TimelineSpeedControl::refresh()
{
    setObjectName(QString::fromStdString(speedPickerAccessibilityIdentifier()));
    setToolTip(QString::fromStdString(helpText()));
    updateGeometry();
    update();
}

QAccessibleInterface* TimelineSpeedControl::createAccessibleInterface()
{
    return new DSAccessibleElement(*this,
        { [] { return QString::fromStdString(Localizer::shared().localizedString("Speed")); },
            [this] { return speedControlText(ClipSpeedRules::speedText(m_inputs.selectedSpeed)); }, {} },
        [this] { togglePopover(); });
}

}
