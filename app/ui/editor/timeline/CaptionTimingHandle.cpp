#include "app/ui/editor/timeline/CaptionTimingHandle.h"

#include "app/model/coding/TimeFormatting.h"
#include "app/ui/editor/timeline/CaptionCueBar.h"
#include "app/ui/editor/timeline/CaptionTrackView.h"
#include "app/ui/kit/DesignSystem/Components/DSLeafAccessible.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace kestrovane {

namespace {

// The handle read as one adjustable element: which edge, its time, and a step either way.
class TimingHandleAccessible final : public DSLeafAccessible {
public:
    TimingHandleAccessible(CaptionTimingHandle& handle, CaptionCueBar& bar)
        : DSLeafAccessible(&handle, QAccessible::Slider)
        , m_handle(handle)
        , m_bar(bar)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const bool leading = m_handle.edge() == CaptionTimingDrag::Edge::leading;
        switch (kind) {
        case QAccessible::Name:
            return CaptionTrackView::localized(leading ? "Caption start" : "Caption end");
        case QAccessible::Value: {
            const auto& range = m_bar.look().range;
            return QString::fromStdString(TimeFormatting::preciseTime(leading ? range.start : range.end));
        }
        case QAccessible::Help:
        case QAccessible::Description:
            return CaptionTrackView::localized("Use Left and Right Arrow to adjust the caption time.");
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override { return { increaseAction(), decreaseAction() }; }
    void doAction(const QString& name) override
    {
        if (name == increaseAction())
            m_handle.nudge(CaptionTimingDrag::nudgeStep);
        else if (name == decreaseAction())
            m_handle.nudge(-CaptionTimingDrag::nudgeStep);
    }

private:
    CaptionTimingHandle& m_handle;
    CaptionCueBar& m_bar;
};

}

CaptionTimingHandle::CaptionTimingHandle(CaptionTrackView& lane, CaptionCueBar& bar, CaptionTimingDrag::Edge edge)
    : QWidget(&bar)
    , m_lane(lane)
    , m_bar(bar)
    , m_edge(edge)
{
    DSAccessible::installFactory();
    setObjectName(CaptionTrackView::identifier(bar.cue().id) + (edge == CaptionTimingDrag::Edge::leading ? "_start" : "_end"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

CaptionTimingHandle::~CaptionTimingHandle()
{
    // The gesture this handle owned can never end through it now.
    if (m_gesture.isPressed())
        m_lane.abandonGesture();
}

void CaptionTimingHandle::nudge(double delta)
{
    m_lane.nudge(m_bar.cue(), m_edge, delta);
}

void CaptionTimingHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_gesture.press(event->globalPosition());
    event->accept();
}

void CaptionTimingHandle::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a quick pair is a press like the first: it must not reach the bar's text edit.
    mousePressEvent(event);
}

void CaptionTimingHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_gesture.isPressed())
        return QWidget::mouseMoveEvent(event);
    if (m_gesture.move(m_bar.cue(), m_edge, event->globalPosition(), event->buttons() & Qt::LeftButton))
        event->accept();
}

void CaptionTimingHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_gesture.isPressed())
        return QWidget::mouseReleaseEvent(event);
    m_gesture.release();
    event->accept();
}

void CaptionTimingHandle::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Left:
        nudge(-CaptionTimingDrag::nudgeStep);
        break;
    case Qt::Key_Right:
        nudge(CaptionTimingDrag::nudgeStep);
        break;
    case Qt::Key_Escape:
        m_lane.cancelDrag();
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void CaptionTimingHandle::enterEvent(QEnterEvent*)
{
    m_cursor.hold();
}

void CaptionTimingHandle::leaveEvent(QEvent*)
{
    m_cursor.release();
}

void CaptionTimingHandle::hideEvent(QHideEvent*)
{
    m_cursor.release();
}

void CaptionTimingHandle::focusInEvent(QFocusEvent* event)
{
    using Kind = CaptionTrackView::FocusTarget::Kind;
    m_lane.setFocusedTarget(CaptionTrackView::FocusTarget { m_edge == CaptionTimingDrag::Edge::leading ? Kind::start : Kind::end, m_bar.cue().id });
    QWidget::focusInEvent(event);
}

QAccessibleInterface* CaptionTimingHandle::createAccessibleInterface()
{
    return new TimingHandleAccessible(*this, m_bar);
}

}
