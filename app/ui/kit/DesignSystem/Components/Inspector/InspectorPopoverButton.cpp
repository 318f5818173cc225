#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorPopoverButton.h"

#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorFrameTrailingControl.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <cmath>

namespace kestrovane {

InspectorPopoverButton::InspectorPopoverButton(QWidget* value, LiquidControlServices services, QWidget* parent)
    : QAbstractButton(parent)
    , m_services(services)
    , m_trailing(new InspectorFrameTrailingControl(value, services, this))
{
    DSAccessible::installFactory();
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
    m_focus = dsKeyboardFocus(*this, InspectorFrameTrailingControl::cornerRadius, 0.62, 1.5, [this] { togglePresented(); });
    connect(this, &QAbstractButton::clicked, this, [this] { togglePresented(); });
    valueChanged();
}

InspectorPopoverButton::~InspectorPopoverButton()
{
    // The popover lives in the window, not in this button; hidden first, as when it closes.
    if (m_popover) {
        m_popover->hide();
        delete m_popover;
    }
}

QWidget* InspectorPopoverButton::popoverContent() const
{
    return m_popover ? m_popover->content() : nullptr;
}

void InspectorPopoverButton::setPresented(bool presented)
{
    if (presented == isPresented())
        return;
    if (!presented) {
        // Hidden first, so that a field inside commits while everything it writes to is there, and
        // deleted once the calls under way (its own dismissal or a row's click among them) have returned.
        DSPopover* closing = m_popover;
        m_popover = nullptr;
        closing->hide();
        closing->deleteLater();
    } else {
        QWidget* content = makePopoverContent();
        m_popover = new DSPopover(*this, content, popoverWidth(*content), [this] { setPresented(false); }, DSPopover::Edge::bottom);
    }
    m_trailing->setPresented(presented);
}

void InspectorPopoverButton::setAccessibleValueText(const QString& text)
{
    m_valueText = text;
}

void InspectorPopoverButton::valueChanged()
{
    m_trailing->contentChanged();
    setFixedSize(m_trailing->sizeHint());
    updateGeometry();
}

QSize InspectorPopoverButton::sizeHint() const { return m_trailing->sizeHint(); }

QAccessibleInterface* InspectorPopoverButton::createAccessibleInterface()
{
    return new DSAccessibleElement(*this, { [this] { return accessibleName(); }, [this] { return m_valueText; }, {} }, [this] { click(); });
}

void InspectorPopoverButton::resizeEvent(QResizeEvent* event)
{
    m_trailing->setGeometry(rect());
    QAbstractButton::resizeEvent(event);
}

void InspectorPopoverButton::enterEvent(QEnterEvent* event)
{
    m_isHovering = true;
    m_trailing->setHovering(true);
    QAbstractButton::enterEvent(event);
}

void InspectorPopoverButton::leaveEvent(QEvent* event)
{
    m_isHovering = false;
    m_trailing->setHovering(false);
    QAbstractButton::leaveEvent(event);
}

bool InspectorPopoverButton::hitButton(const QPoint& point) const
{
    return DSShapes::roundedRectangle(QRectF(rect()), InspectorFrameTrailingControl::cornerRadius).contains(point);
}

}
