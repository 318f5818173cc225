#include "app/ui/kit/DesignSystem/Components/RecordingToolbarButton.h"

#include "app/ui/kit/DesignSystem/Components/DSColorTransition.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QEvent>
#include <QPainter>

namespace kestrovane {

namespace {

constexpr int recordingSpinnerDiameter = 16;

}

RecordingToolbarButton::RecordingToolbarButton(Content content, std::function<void()> action, LiquidControlServices services, QWidget* parent)
    : FloatingBarButton(std::move(action),
          { .focusShape = DSKeyboardFocusShape::roundedRectangle(radius), .pressStyle = LiquidPressableStyle { .scale = 0.96 }, .tooltipTitle = content.label },
          services, parent)
    , m_content(std::move(content))
    , m_fill(new DSColorTransition({}, [this] { update(); }, this))
    , m_spinner(new DSSpinner(recordingSpinnerDiameter, DS::Colors::toQColor(foreground()), this))
{
    if (m_content.accessibilityIdentifier)
        setObjectName(QString::fromStdString(*m_content.accessibilityIdentifier));
    setFixedSize(buttonSize);
    m_spinner->move((buttonSize.width() - recordingSpinnerDiameter) / 2, (buttonSize.height() - recordingSpinnerDiameter) / 2);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->setVisible(m_content.isBusy);
    follow(false);
}

void RecordingToolbarButton::setBusy(bool busy)
{
    m_content.isBusy = busy;
    m_spinner->setVisible(busy);
    update();
}

LiquidFloatingControlState RecordingToolbarButton::controlState() const
{
    using State = LiquidFloatingControlState;
    const bool hovered = isHovering() && isEnabled();
    switch (m_content.style) {
    case Style::standard:
        return hovered ? State::hovered : State::resting;
    case Style::accent:
        return State::accent;
    case Style::destructive:
        return hovered ? State::destructiveHovered : State::destructive;
    }
    return State::resting;
}

RGBAColor RecordingToolbarButton::foreground() const
{
    if (m_content.style == Style::destructive)
        return DS::Colors::white(0.96);
    return DS::Colors::resolveForDarkAppearance(DS::Colors::System::label);
}

void RecordingToolbarButton::hoverChanged()
{
    follow(true);
}

QPainterPath RecordingToolbarButton::hitShape() const
{
    return DSShapes::roundedRectangle(QRectF(rect()), radius);
}

QString RecordingToolbarButton::accessibleLabel() const
{
    return QString::fromStdString(Localizer::shared().localizedString(m_content.label));
}

void RecordingToolbarButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        follow(true);
    FloatingBarButton::changeEvent(event);
}

void RecordingToolbarButton::follow(bool animated)
{
    m_fill->animateTo(LiquidFloatingControlBackground { radius, controlState(), std::nullopt }.fill(),
        animated ? std::optional(DS::Glass::Motion::hover) : std::nullopt);
    update();
}

void RecordingToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidFloatingControlBackground { radius, controlState(), m_fill->value() }.paint(painter, rect());
    if (m_content.isBusy)
        return;
    const QPixmap image = DS::Icon::symbol(m_content.systemImage, DS::Icon::hero(), DS::Colors::toQColor(foreground()), devicePixelRatioF());
    const QSizeF side = QSizeF(image.size()) / image.devicePixelRatio();
    painter.drawPixmap(QPointF((width() - side.width()) / 2, (height() - side.height()) / 2), image);
}

}
