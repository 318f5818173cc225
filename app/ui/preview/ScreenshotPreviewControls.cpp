#include "app/ui/preview/ScreenshotPreviewControls.h"

#include "app/ui/kit/DesignSystem/Components/DSLeafAccessible.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/FloatingBarButtonAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/text/Localizer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

const QPointF bottomCentre { 0.5, 1 };
const QPointF topLeading { 0, 0 };
const QPointF topTrailing { 1, 0 };

QString qt(const std::string& text) { return QString::fromStdString(text); }

QFont circleSymbolFont()
{
    QFont font = DS::Icon::control();
    font.setPixelSize(12);
    return font;
}

// The bubble's accessibility: none, as it only repeats what its control says.
class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget& widget)
        : QAccessibleWidget(&widget, QAccessible::NoRole)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State hidden;
        hidden.invisible = true;
        return hidden;
    }
    QString text(QAccessible::Text) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {}; }
};

// A card read as one element with its actions, or hidden while inactive.
class PreviewCardAccessible final : public DSLeafAccessible {
public:
    PreviewCardAccessible(QWidget& card, const PreviewCardAccessibilityActions& actions)
        : DSLeafAccessible(&card, QAccessible::Grouping)
        , m_actions(actions)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (!m_actions.content().isActive)
            state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (!m_actions.content().isActive)
            return {};
        return kind == QAccessible::Name ? m_actions.label() : QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return m_actions.actionNames(); }
    void doAction(const QString& name) override { m_actions.perform(name); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    const PreviewCardAccessibilityActions& m_actions;
};

QAccessibleInterface* previewCardAccessibleFactory(const QString&, QObject* object)
{
    auto* card = qobject_cast<QWidget*>(object);
    if (!card)
        return nullptr;
    if (const auto* actions = PreviewCardAccessibilityActions::find(*card))
        return new PreviewCardAccessible(*card, *actions);
    return nullptr;
}

}

QColor PreviewControlLook::baseForeground(double opacity)
{
    return DS::Colors::toQColor(DS::Colors::white(baseForegroundOpacity * opacity));
}

QColor PreviewControlLook::hoverFill()
{
    return DS::Colors::toQColor(DS::Glass::Floating::controlFillHover);
}

// MARK: - Bubble

PreviewTooltipBubble::PreviewTooltipBubble(QWidget& window, const MotionPreferences& motion)
    : QWidget(&window)
    , m_motion(motion)
    , m_effect(new DSPresentationEffect(*this))
    , m_presence(new DSMovementAnimator(0, [this](double presence) { applyPresence(presence); }, this))
{
    DSAccessible::installFactory();
    setObjectName("previewControlTooltip");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    applyPresence(0);
    hide();
}

QAccessibleInterface* PreviewTooltipBubble::createAccessibleInterface()
{
    return new HiddenAccessible(*this);
}

QMarginsF PreviewTooltipBubble::margins() const
{
    return LiquidFloatingBarBackground { radius }.shadowReach(devicePixelRatioF());
}

QSizeF PreviewTooltipBubble::plateSize(const QString& text)
{
    const QFontMetricsF metrics(DS::Typography::caption());
    return { std::ceil(metrics.horizontalAdvance(text)) + 2 * horizontalPadding, std::ceil(metrics.height()) + 2 * verticalPadding };
}

QRectF PreviewTooltipBubble::plateFrame() const
{
    return { m_topLeft, plateSize(m_text) };
}

void PreviewTooltipBubble::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    place(m_topLeft, m_anchor);
    update();
}

void PreviewTooltipBubble::place(QPointF plateTopLeft, QPointF anchor)
{
    m_topLeft = plateTopLeft;
    m_anchor = anchor;
    setGeometry(plateFrame().marginsAdded(margins()).toAlignedRect());
    applyPresence(m_presence->value());
}

void PreviewTooltipBubble::present(bool shown, const std::optional<DSAnimation>& animation)
{
    m_presented = shown;
    if (shown) {
        raise();
        show();
    }
    m_presence->animateTo(shown ? 1 : 0, animation);
}

DSPresentation PreviewTooltipBubble::presentation() const
{
    return m_effect->presentation();
}

void PreviewTooltipBubble::applyPresence(double presence)
{
    const DSMovementTransition transition = dsMovementTransition(transitionScale, m_anchor, m_motion.reduceMotion());
    // The anchor is a point of the plate; the widget also holds the shadow's margin around it.
    const QRectF plate = plateFrame();
    const QRectF bounds = geometry();
    const QPointF point(plate.left() + plate.width() * transition.anchor.x(), plate.top() + plate.height() * transition.anchor.y());
    const QPointF anchor = bounds.width() > 0 && bounds.height() > 0
        ? QPointF((point.x() - bounds.left()) / bounds.width(), (point.y() - bounds.top()) / bounds.height())
        : transition.anchor;
    m_effect->setPresentation({ .opacity = transition.fades ? std::clamp(presence, 0.0, 1.0) : 1,
        .scale = transition.scale + (1 - transition.scale) * presence,
        .anchor = anchor });
    if (presence <= 0 && !m_presented)
        hide();
}

void PreviewTooltipBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = plateFrame().translated(-QPointF(geometry().topLeft()));
    LiquidFloatingBarBackground { radius }.paint(painter, plate);
    painter.setFont(DS::Typography::caption());
    painter.setPen(PreviewControlLook::baseForeground(PreviewControlLook::tooltipForeground));
    painter.drawText(plate, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

// MARK: - Delayed tooltip

PreviewControlTooltip::PreviewControlTooltip(QWidget& control, QString text, Alignment alignment, LiquidControlServices services)
    : QObject(&control)
    , m_control(control)
    , m_text(std::move(text))
    , m_alignment(alignment)
    , m_services(services)
{
    control.installEventFilter(this);
}

PreviewControlTooltip::~PreviewControlTooltip()
{
    cancel();
    delete m_bubble;
}

void PreviewControlTooltip::setText(const QString& text)
{
    m_text = text;
    if (m_bubble) {
        m_bubble->setText(text);
        placeBubble();
    }
}

void PreviewControlTooltip::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    updateTooltip(hovered);
}

void PreviewControlTooltip::setDisabled(bool disabled)
{
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    if (disabled) {
        cancel();
        setShowsTooltip(false, DS::Motion::quickFade);
    }
}

void PreviewControlTooltip::updateTooltip(bool hovering)
{
    cancel();
    if (m_disabled || !hovering) {
        setShowsTooltip(false, DS::Motion::quickFade);
        return;
    }
    m_waiting = true;
    // The task may outlive the control; it checks that the tooltip is still there.
    QPointer<PreviewControlTooltip> self(this);
    m_reveal = m_services.executorOrShared().postAfter(revealDelay, [self] {
        if (!self)
            return;
        self->m_waiting = false;
        self->setShowsTooltip(true, DS::Motion::selection);
    });
}

void PreviewControlTooltip::cancel()
{
    m_reveal.cancel();
    m_reveal = {};
    m_waiting = false;
}

void PreviewControlTooltip::setShowsTooltip(bool shows, const std::optional<DSAnimation>& animation)
{
    if (shows == m_showsTooltip)
        return;
    m_showsTooltip = shows;
    if (shows && !m_bubble) {
        QWidget* window = m_control.window();
        m_bubble = new PreviewTooltipBubble(*window, m_services.motionOrShared());
        // The bubble lies in the window, so a move of any widget between it and the control moves it.
        for (QWidget* ancestor = m_control.parentWidget(); ancestor && ancestor != window; ancestor = ancestor->parentWidget())
            ancestor->installEventFilter(this);
    }
    if (!m_bubble)
        return;
    if (shows) {
        m_bubble->setText(m_text);
        placeBubble();
    }
    m_bubble->present(shows, animation);
}

void PreviewControlTooltip::placeBubble()
{
    if (!m_bubble)
        return;
    QWidget* window = m_bubble->parentWidget();
    const QRectF control(m_control.mapTo(window, QPoint(0, 0)), m_control.size());
    const QSizeF plate = PreviewTooltipBubble::plateSize(m_text);
    switch (m_alignment) {
    case Alignment::topLeading:
        m_bubble->place({ control.left(), control.top() + belowOffset }, topLeading);
        break;
    case Alignment::topTrailing:
        m_bubble->place({ control.right() - plate.width(), control.top() + belowOffset }, topTrailing);
        break;
    case Alignment::above:
        m_bubble->place({ control.center().x() - plate.width() / 2, control.top() - aboveOffset }, bottomCentre);
        break;
    }
}

bool PreviewControlTooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_control) {
        if (m_showsTooltip && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            placeBubble();
        return false;
    }
    switch (event->type()) {
    case QEvent::Hide:
        // A control that goes away takes its reveal and its bubble with it.
        cancel();
        m_showsTooltip = false;
        if (m_bubble)
            m_bubble->present(false, std::nullopt);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (m_showsTooltip)
            placeBubble();
        break;
    default:
        break;
    }
    return false;
}

// MARK: - Buttons

PreviewControlButton::PreviewControlButton(std::function<void()> action, Parts parts, LiquidControlServices services, QWidget* parent)
    : QAbstractButton(parent)
    , m_action(std::move(action))
    , m_services(services)
{
    DSAccessible::installFactory();
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    m_focus = new DSKeyboardFocusModifier(*this, parts.focusShape, 0.62, 1.5, [this] {
        if (m_action)
            m_action();
    });
    new LiquidPressable(*this, LiquidPressableStyle { parts.pressScale }, m_services.motionOrShared());
    m_tooltip = new PreviewControlTooltip(*this, parts.tooltipText, parts.tooltipAlignment, m_services);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QAccessibleInterface* PreviewControlButton::createAccessibleInterface()
{
    return new FloatingBarButtonAccessible(*this, [this] { return accessibleLabel(); });
}

void PreviewControlButton::setHovered(bool hovered)
{
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    hoverChanged();
    update();
}

const QPixmap& PreviewControlButton::symbol(const std::string& name, const QFont& font, const QColor& color)
{
    const QString key = qt(name) + '|' + QString::number(font.pixelSize()) + '|' + color.name(QColor::HexArgb) + '|'
        + QString::number(devicePixelRatioF());
    if (key != m_symbolKey) {
        m_symbolKey = key;
        m_symbol = DSSymbol::isAvailable(name) ? DS::Icon::symbol(name, font, color, devicePixelRatioF()) : QPixmap();
    }
    return m_symbol;
}

bool PreviewControlButton::hitButton(const QPoint& point) const
{
    return hitShape().contains(QPointF(point) + QPointF(0.5, 0.5));
}

void PreviewControlButton::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void PreviewControlButton::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

// MARK: - TooltipButton

TooltipButton::TooltipButton(Content content, std::function<void()> action, const Localizer& localizer, LiquidControlServices services, QWidget* parent)
    : PreviewControlButton(std::move(action),
          { .focusShape = DSKeyboardFocusShape::roundedRectangle(cornerRadius),
              .pressScale = pressScale,
              .tooltipAlignment = PreviewControlTooltip::Alignment::above,
              .tooltipText = qt(tooltipText(content, localizer)) },
          services, parent)
    , m_localizer(localizer)
    , m_spinner(new DSSpinner(16, PreviewControlLook::baseForeground(PreviewControlLook::spinnerForeground), this))
{
    setFixedSize(tileSize);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    setContent(std::move(content));
}

std::string TooltipButton::tooltipText(const Content& content, const Localizer& localizer)
{
    if (content.shortcut.empty())
        return content.tooltip;
    return fillPlaceholders(localizer.localizedString("%@ (%@)"), { content.tooltip, content.shortcut });
}

void TooltipButton::setContent(Content content)
{
    const bool disables = content.isDisabled && !m_content.isDisabled;
    m_content = std::move(content);
    setObjectName(qt(m_content.testID));
    setText(qt(m_content.label));
    setEnabled(!m_content.isDisabled);
    tooltip().setText(qt(tooltipText(m_content, m_localizer)));
    if (disables)
        setHovered(false);
    tooltip().setDisabled(m_content.isDisabled);
    const QRect slot = symbolSlot().toAlignedRect();
    m_spinner->move(slot.center() - QPoint(m_spinner->sizeHint().width() / 2, m_spinner->sizeHint().height() / 2));
    m_spinner->resize(m_spinner->sizeHint());
    m_spinner->setVisible(m_content.isLoading);
    update();
}

void TooltipButton::hoverChanged()
{
    tooltip().setHovered(isHovered());
}

QColor TooltipButton::foreground() const
{
    return PreviewControlLook::baseForeground(isHovered() ? PreviewControlLook::hoveredForeground : PreviewControlLook::restingForeground);
}

std::optional<QColor> TooltipButton::fill() const
{
    if (!isHovered() || m_content.isDisabled)
        return std::nullopt;
    return PreviewControlLook::hoverFill();
}

QPainterPath TooltipButton::hitShape() const
{
    return DSShapes::roundedRectangle(QRectF(rect()), cornerRadius);
}

QString TooltipButton::accessibleLabel() const
{
    return qt(m_content.label);
}

QRectF TooltipButton::symbolSlot() const
{
    const QFontMetricsF caption(DS::Typography::caption());
    const qreal stack = symbolSide + captionSpacing + std::ceil(caption.height());
    const qreal top = (tileSize.height() - stack) / 2;
    return { (tileSize.width() - symbolSide) / 2.0, top, static_cast<qreal>(symbolSide), static_cast<qreal>(symbolSide) };
}

void TooltipButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto color = fill())
        painter.fillPath(hitShape(), *color);
    const QColor color = foreground();
    const QRectF slot = symbolSlot();
    if (!m_content.isLoading) {
        const QPixmap& picture = symbol(m_content.systemName, DS::Icon::control(), color);
        if (!picture.isNull()) {
            const QSizeF size = picture.deviceIndependentSize();
            painter.drawPixmap(QPointF(slot.center().x() - size.width() / 2, slot.center().y() - size.height() / 2), picture);
        }
    }
    const QFont font = DS::Typography::caption();
    painter.setFont(font);
    painter.setPen(color);
    const QRectF captionBox(0, slot.bottom() + captionSpacing, width(), std::ceil(QFontMetricsF(font).height()));
    painter.drawText(captionBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text());
}

// MARK: - Circle buttons

PreviewCircleButton::PreviewCircleButton(std::function<void()> action, PreviewControlTooltip::Alignment alignment, QString tooltipText,
    LiquidControlServices services, QWidget* parent)
    : PreviewControlButton(std::move(action),
          { .focusShape = DSKeyboardFocusShape::capsule(), .pressScale = pressScale, .tooltipAlignment = alignment, .tooltipText = std::move(tooltipText) },
          services, parent)
    , m_hover(new DSMovementAnimator(0, [this](double) { update(); }, this))
{
    setFixedSize(side, side);
}

QColor PreviewCircleButton::foreground() const
{
    const double t = m_hover->value();
    return PreviewControlLook::baseForeground(
        PreviewControlLook::restingForeground + (PreviewControlLook::hoveredForeground - PreviewControlLook::restingForeground) * t);
}

std::optional<QColor> PreviewCircleButton::fill() const
{
    const double t = fillsOnHover() ? m_hover->value() : 0;
    if (t <= 0)
        return std::nullopt;
    return DS::Colors::withOpacity(PreviewControlLook::hoverFill(), t);
}

void PreviewCircleButton::followHover()
{
    m_hover->animateTo(isHovered() ? 1 : 0, DS::Glass::Motion::hover);
    update();
}

void PreviewCircleButton::hoverChanged()
{
    followHover();
    tooltip().setHovered(isHovered());
}

QPainterPath PreviewCircleButton::hitShape() const
{
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    return circle;
}

void PreviewCircleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto color = fill())
        painter.fillPath(hitShape(), *color);
    const auto name = symbolName();
    if (!name)
        return;
    const QPixmap& picture = symbol(*name, circleSymbolFont(), foreground());
    if (picture.isNull())
        return;
    const QSizeF size = picture.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), picture);
}

CloseButton::CloseButton(std::function<void()> action, const Localizer& localizer, LiquidControlServices services, QWidget* parent)
    : PreviewCircleButton(std::move(action), PreviewControlTooltip::Alignment::topLeading,
          qt(localizer.localizedString("Close (⌘W)", "Close (Ctrl+W)")), services, parent)
    , m_label(qt(localizer.localizedString("Close")))
{
    setAccessibleDescription(qt(localizer.localizedString("Close this preview.")));
}

QString CloseButton::accessibleLabel() const
{
    return m_label;
}

PreviewCornerIconButton::PreviewCornerIconButton(Content content, std::function<void()> action, LiquidControlServices services, QWidget* parent)
    : PreviewCircleButton(std::move(action), PreviewControlTooltip::Alignment::topTrailing, qt(content.helpText), services, parent)
    , m_spinner(new DSSpinner(spinnerDiameter, PreviewControlLook::baseForeground(PreviewControlLook::spinnerForeground), this))
{
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->resize(m_spinner->sizeHint());
    m_spinner->move((side - m_spinner->width()) / 2, (side - m_spinner->height()) / 2);
    m_spinner->hide();
    setContent(std::move(content));
}

void PreviewCornerIconButton::setContent(Content content)
{
    m_content = std::move(content);
    setObjectName(qt(m_content.testID));
    setEnabled(!m_content.isDisabled);
    tooltip().setText(qt(m_content.helpText));
    tooltip().setDisabled(m_content.isDisabled || m_content.suppressesTooltip);
    m_spinner->setVisible(m_content.isLoading);
    followHover();
}

std::optional<std::string> PreviewCornerIconButton::symbolName() const
{
    if (m_content.isLoading)
        return std::nullopt;
    return m_content.systemName;
}

QString PreviewCornerIconButton::accessibleLabel() const
{
    return qt(m_content.accessibilityLabel);
}

// MARK: - Card accessibility

PreviewCardAccessibilityActions::PreviewCardAccessibilityActions(QWidget& card, const Localizer& localizer)
    : QObject(&card)
    , m_card(card)
    , m_localizer(localizer)
{
    setObjectName("previewCardAccessibilityActions");
    // Qt keeps a factory once however often it is installed, and drops them all with the application,
    // so each new application gets it again.
    QAccessible::installFactory(previewCardAccessibleFactory);
}

PreviewCardAccessibilityActions& PreviewCardAccessibilityActions::of(QWidget& card, const Localizer& localizer)
{
    if (auto* actions = find(card))
        return *actions;
    auto* actions = new PreviewCardAccessibilityActions(card, localizer);
    // Assistive technology may have met the card before it had its actions; that reading goes.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(&card); known && !dynamic_cast<PreviewCardAccessible*>(known))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    return *actions;
}

PreviewCardAccessibilityActions* PreviewCardAccessibilityActions::find(const QWidget& card)
{
    for (QObject* child : card.children()) {
        if (auto* actions = dynamic_cast<PreviewCardAccessibilityActions*>(child))
            return actions;
    }
    return nullptr;
}

void PreviewCardAccessibilityActions::setContent(Content content)
{
    const bool changes = content.isActive != m_content.isActive || content.label != m_content.label;
    m_content = std::move(content);
    if (changes && QAccessible::isActive()) {
        QAccessibleEvent event(&m_card, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

QString PreviewCardAccessibilityActions::label() const
{
    return m_content.isActive ? qt(m_content.label) : QString();
}

std::vector<std::pair<QString, const std::function<void()>*>> PreviewCardAccessibilityActions::offered() const
{
    std::vector<std::pair<QString, const std::function<void()>*>> actions;
    if (!m_content.isActive)
        return actions;
    const auto add = [&](const char* name, const std::function<void()>& action) {
        if (action)
            actions.emplace_back(qt(m_localizer.localizedString(name)), &action);
    };
    add("Edit", m_content.onEdit);
    add("Save", m_content.onSave);
    add("Close", m_content.onClose);
    if (m_content.includesCopy) {
        add("Copy", m_content.onCopy);
        add("Copy text", m_content.onCopyText);
    }
    return actions;
}

QStringList PreviewCardAccessibilityActions::actionNames() const
{
    QStringList names;
    for (const auto& [name, action] : offered())
        names << name;
    return names;
}

bool PreviewCardAccessibilityActions::perform(const QString& name) const
{
    for (const auto& [offeredName, action] : offered()) {
        if (offeredName == name) {
            (*action)();
            return true;
        }
    }
    return false;
}

}
