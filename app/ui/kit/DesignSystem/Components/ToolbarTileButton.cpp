#include "app/ui/kit/DesignSystem/Components/ToolbarTileButton.h"

#include "app/ui/kit/DesignSystem/Components/DSColorTransition.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/FloatingToolbarTooltipModifier.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kestrovane {

namespace {

constexpr int tileSpinnerDiameter = 16;

QString localized(const std::string& key)
{
    return QString::fromStdString(Localizer::shared().localizedString(key));
}

}

ToolbarTileButton::ToolbarTileButton(Content content, std::function<void()> onTap, LiquidControlServices services, QWidget* parent)
    : FloatingBarButton(std::move(onTap),
          { .focusShape = DSKeyboardFocusShape::roundedRectangle(content.focusCornerRadius),
              .pressStyle = LiquidPressableStyle { .scale = 0.96 },
              .tooltipTitle = content.tooltipTitle },
          services, parent)
    , m_content(std::move(content))
    , m_title(localized(m_content.title))
    , m_fill(new DSColorTransition({}, [this] { update(); }, this))
    , m_foreground(new DSColorTransition({}, [this] { update(); }, this))
    , m_caption(new DSColorTransition({}, [this] { update(); }, this))
    , m_spinner(new DSSpinner(tileSpinnerDiameter, DS::Colors::toQColor(m_content.unselectedForeground), this))
{
    setObjectName(QString::fromStdString(m_content.testID.value_or("")));
    setFixedSize(tileSize);
    const QRectF box = imageBox();
    m_spinner->move(int(box.center().x() - tileSpinnerDiameter / 2.0), int(box.center().y() - tileSpinnerDiameter / 2.0));
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->setVisible(m_content.isBusy);
    setEnabled(!m_content.isBusy);
    follow(false);
}

void ToolbarTileButton::setSelected(bool selected)
{
    if (selected == m_content.isSelected)
        return;
    m_content.isSelected = selected;
    follow(true);
}

void ToolbarTileButton::setBusy(bool busy)
{
    if (busy == m_content.isBusy)
        return;
    m_content.isBusy = busy;
    m_spinner->setVisible(busy);
    setEnabled(!busy);
    refreshTooltipHover();
    follow(true);
}

void ToolbarTileButton::setLabel(std::string title, std::string systemImage)
{
    if (title == m_content.title && systemImage == m_content.systemImage)
        return;
    m_content.title = std::move(title);
    m_content.systemImage = std::move(systemImage);
    m_title = localized(m_content.title);
    update();
}

void ToolbarTileButton::setAccessibilityValue(std::optional<std::string> value)
{
    m_content.accessibilityValue = std::move(value);
}

void ToolbarTileButton::setTooltipTitle(std::string title)
{
    if (!tooltip() || title == m_content.tooltipTitle)
        return;
    m_content.tooltipTitle = title;
    tooltip()->setTitle(std::move(title));
}

LiquidFloatingControlState ToolbarTileButton::state() const
{
    if (m_content.isSelected)
        return LiquidFloatingControlState::selected;
    return isHovering() && !m_content.isBusy ? LiquidFloatingControlState::hovered : LiquidFloatingControlState::resting;
}

std::optional<RGBAColor> ToolbarTileButton::fill() const
{
    if (m_content.isSelected)
        return m_content.selectedFill;
    return isHovering() && !m_content.isBusy ? m_content.hoverFill : m_content.unselectedFill;
}

RGBAColor ToolbarTileButton::foreground() const
{
    if (m_content.isSelected)
        return m_content.selectedForeground.value_or(m_content.unselectedForeground);
    return m_content.unselectedForeground;
}

double ToolbarTileButton::captionOpacity() const
{
    return m_content.isSelected ? 0.92 : 0.58;
}

DSTextFit::Fitted ToolbarTileButton::caption() const
{
    return DSTextFit::fit(m_title, DS::Typography::caption(), width(), captionMinimumScale);
}

bool ToolbarTileButton::tooltipHover() const
{
    return isHovering() && !m_content.isBusy;
}

void ToolbarTileButton::hoverChanged()
{
    follow(true);
}

QPainterPath ToolbarTileButton::hitShape() const
{
    return DSShapes::roundedRectangle(QRectF(rect()), radius);
}

QString ToolbarTileButton::accessibleLabel() const
{
    return localized(m_content.tooltipTitle.value_or(m_content.title));
}

QString ToolbarTileButton::accessibleValue() const
{
    if (m_content.accessibilityValue)
        return localized(*m_content.accessibilityValue);
    return localized(m_content.isSelected ? "Selected" : "Not selected");
}

void ToolbarTileButton::follow(bool animated)
{
    const auto animation = animated ? std::optional(DS::Glass::Motion::hover) : std::nullopt;
    m_fill->animateTo(LiquidFloatingControlBackground { radius, state(), fill() }.fill(), animation);
    m_foreground->animateTo(foreground(), animation);
    m_caption->animateTo(DS::Colors::withOpacity(foreground(), captionOpacity()), animation);
    update();
}

QRectF ToolbarTileButton::imageBox() const
{
    const qreal captionHeight = QFontMetricsF(DS::Typography::caption()).height();
    const qreal stackHeight = imageBoxHeight + rowSpacing + captionHeight;
    return { 0, (tileSize.height() - stackHeight) / 2, qreal(tileSize.width()), qreal(imageBoxHeight) };
}

void ToolbarTileButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    LiquidFloatingControlBackground { radius, state(), m_fill->value() }.paint(painter, bounds);
    const QRectF box = imageBox();
    if (!m_content.isBusy) {
        const QPixmap image = DS::Icon::symbol(m_content.systemImage, DS::Icon::hero(), DS::Colors::toQColor(m_foreground->value()), devicePixelRatioF());
        const QSizeF side = QSizeF(image.size()) / image.devicePixelRatio();
        painter.drawPixmap(QPointF(box.center().x() - side.width() / 2, box.center().y() - side.height() / 2), image);
    }
    const DSTextFit::Fitted fitted = caption();
    painter.setFont(fitted.font);
    painter.setPen(DS::Colors::toQColor(m_caption->value()));
    const QRectF captionRect(0, box.bottom() + rowSpacing, bounds.width(), QFontMetricsF(DS::Typography::caption()).height());
    painter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, fitted.text);
}

}
