#include "app/ui/kit/DesignSystem/Components/DSPopover.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrovane {

DSPopover::DSPopover(QWidget& anchor, QWidget* content, double width, std::function<void()> onDismiss)
    : QWidget(anchor.window())
    , m_anchor(&anchor)
    , m_content(content)
    , m_width(width)
    , m_onDismiss(std::move(onDismiss))
{
    setObjectName("popover");
    m_content->setParent(this);
    m_content->move(0, static_cast<int>(arrowHeight));
    m_content->resize(static_cast<int>(std::ceil(m_width)), m_content->sizeHint().height());
    resize(m_content->width(), m_content->height() + static_cast<int>(arrowHeight));
    reposition();
    qApp->installEventFilter(this);
    show();
    raise();
}

DSPopover::~DSPopover()
{
    qApp->removeEventFilter(this);
}

void DSPopover::reposition()
{
    if (!m_anchor || !parentWidget())
        return;
    const QPoint anchorBottom = m_anchor->mapTo(parentWidget(), QPoint(m_anchor->width() / 2, m_anchor->height()));
    const int maximumX = std::max(0, parentWidget()->width() - width());
    const int x = std::clamp(anchorBottom.x() - width() / 2, 0, maximumX);
    m_arrowX = std::clamp<double>(anchorBottom.x() - x, cornerRadius + arrowHalfWidth, width() - cornerRadius - arrowHalfWidth);
    move(x, anchorBottom.y() + static_cast<int>(gap));
    update();
}

void DSPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0, arrowHeight, width(), height() - arrowHeight);
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    QPainterPath arrow;
    arrow.moveTo(m_arrowX - arrowHalfWidth, arrowHeight + 0.5);
    arrow.lineTo(m_arrowX, 0);
    arrow.lineTo(m_arrowX + arrowHalfWidth, arrowHeight + 0.5);
    arrow.closeSubpath();
    shape = shape.united(arrow);
    painter.fillPath(shape, DS::Colors::toQColor(DS::Glass::menuBackground));
    painter.setPen(QPen(DS::Colors::toQColor(DS::Glass::bubbleStroke), 1));
    painter.drawPath(shape);
}

bool DSPopover::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The anchor, or a view that holds it, moved or changed size: the card follows.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_anchor && widget != this
        && (widget == m_anchor || widget->isAncestorOf(m_anchor))) {
        QMetaObject::invokeMethod(this, [this] { reposition(); }, Qt::QueuedConnection);
        return false;
    }
    if (!m_onDismiss)
        return false;
    if (event->type() == QEvent::MouseButtonPress && widget->window() == window()) {
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        const bool insideCard = rect().contains(mapFromGlobal(global).toPoint());
        // A press on the anchor is the anchor's own toggle.
        const bool onAnchor = m_anchor && m_anchor->rect().contains(m_anchor->mapFromGlobal(global).toPoint());
        if (!insideCard && !onAnchor)
            QMetaObject::invokeMethod(this, [dismiss = m_onDismiss] { dismiss(); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::KeyPress && widget->window() == window()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        QMetaObject::invokeMethod(this, [dismiss = m_onDismiss] { dismiss(); }, Qt::QueuedConnection);
        return true;
    }
    return false;
}

}
