#include "app/ui/editor/inspector/InspectorFrameFitPopoverRow.h"

#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QPainter>

#include <cmath>

namespace kestrovane {

InspectorFrameFitPopoverRow::InspectorFrameFitPopoverRow(const std::string& title, bool isSelected, const std::string& accessibilityID,
    std::function<void()> onSelect, QWidget* parent)
    : QAbstractButton(parent)
    , m_onSelect(std::move(onSelect))
    , m_isSelected(isSelected)
    , m_hover(new DSMovementAnimator(0, [this](double) { update(); }, this))
{
    DSAccessible::installFactory();
    setText(QString::fromStdString(inspectorText(title)));
    setAccessibleName(text());
    setObjectName(QString::fromStdString(accessibilityID));
    setFont(DS::Typography::controlValue());
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(rowHeight));
    m_focus = dsKeyboardFocus(*this, cornerRadius, 0.62, 1.5, [this] { select(); });
    connect(this, &QAbstractButton::clicked, this, [this] { select(); });
}

void InspectorFrameFitPopoverRow::select()
{
    if (m_onSelect)
        m_onSelect();
}

void InspectorFrameFitPopoverRow::setSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    update();
}

QString InspectorFrameFitPopoverRow::accessibilityValue() const
{
    return QString::fromStdString(Localizer::shared().localizedString(m_isSelected ? "Selected" : "Not selected"));
}

QColor InspectorFrameFitPopoverRow::fill() const
{
    if (m_isSelected)
        return DS::Colors::toQColor(DS::Glass::Surface::activeFill);
    return DS::Colors::toQColor(DS::Colors::withOpacity(DS::Glass::menuRowHover, m_hover->value()));
}

QRectF InspectorFrameFitPopoverRow::checkmarkRect() const
{
    const qreal side = DS::Icon::chevron().pixelSize();
    return { width() - padding - side, (height() - side) / 2, side, side };
}

QSize InspectorFrameFitPopoverRow::sizeHint() const
{
    const qreal title = QFontMetricsF(font()).horizontalAdvance(text());
    return { int(std::ceil(2 * padding + title + spacing + spacing + DS::Icon::chevron().pixelSize())), int(rowHeight) };
}

QAccessibleInterface* InspectorFrameFitPopoverRow::createAccessibleInterface()
{
    return new DSAccessibleElement(*this, { [this] { return accessibleName(); }, [this] { return accessibilityValue(); }, {} }, [this] { click(); });
}

void InspectorFrameFitPopoverRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill());
    painter.drawPath(DSShapes::roundedRectangle(bounds, cornerRadius));
    const QColor label = DS::Colors::resolved(DS::Colors::System::label);
    const QRectF check = checkmarkRect();
    const QRectF title(padding, 0, std::max<qreal>(0, check.left() - spacing - spacing - padding), height());
    painter.setFont(font());
    painter.setPen(label);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, title.width()));
    if (checkmarkOpacity() > 0) {
        const QPixmap symbol = DS::Icon::symbol("checkmark", DS::Icon::chevron(), label, devicePixelRatioF());
        painter.drawPixmap(check, symbol, QRectF(symbol.rect()));
    }
}

void InspectorFrameFitPopoverRow::enterEvent(QEnterEvent* event)
{
    m_isHovering = true;
    m_hover->animateTo(1, DS::Glass::Motion::hover);
    QAbstractButton::enterEvent(event);
}

void InspectorFrameFitPopoverRow::leaveEvent(QEvent* event)
{
    m_isHovering = false;
    m_hover->animateTo(0, DS::Glass::Motion::hover);
    QAbstractButton::leaveEvent(event);
}

bool InspectorFrameFitPopoverRow::hitButton(const QPoint& point) const
{
    return DSShapes::roundedRectangle(QRectF(rect()), cornerRadius).contains(point);
}

}
