#include "app/ui/kit/Utilities/UncompositedWindowMask.h"

#include "platform/compositing/DesktopCompositing.h"

#include <QAbstractButton>
#include <QBitmap>
#include <QChildEvent>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace kestrovane {

namespace {

constexpr const char* followerName = "kestrovaneUncompositedWindowMask";

// What is left of a window that paints nothing yet: one pixel. An empty region would take the mask away
// and show the window black all over; a window with no pixel at all on the screen is never exposed, so
// the toolkit would never paint it, and what it means to show would never come.
QRegion leastOf()
{
    return QRegion(0, 0, 1, 1);
}

}

UncompositedWindowMask::UncompositedWindowMask(QWidget& window, CompositingQuery isComposited)
    : QObject(&window)
    , m_window(&window)
    , m_isComposited(std::move(isComposited))
{
    setObjectName(followerName);
    follow(window);
    if (const auto* changes = DesktopCompositing::applicationChanges())
        m_compositingChange = changes->connect([this] { scheduleRefresh(); });
}

UncompositedWindowMask& UncompositedWindowMask::install(QWidget& window, CompositingQuery isComposited)
{
    if (!isComposited)
        isComposited = &DesktopCompositing::applicationIsComposited;
    if (auto* existing = of(window)) {
        existing->m_isComposited = std::move(isComposited);
        existing->scheduleRefresh();
        return *existing;
    }
    auto* follower = new UncompositedWindowMask(window, std::move(isComposited));
    follower->scheduleRefresh();
    return *follower;
}

void UncompositedWindowMask::remove(QWidget& window)
{
    if (auto* follower = of(window)) {
        follower->clearOwnMask();
        delete follower;
    }
}

UncompositedWindowMask* UncompositedWindowMask::of(const QWidget& window)
{
    return window.findChild<UncompositedWindowMask*>(followerName, Qt::FindDirectChildrenOnly);
}

QRegion UncompositedWindowMask::paintedRegion(QWidget& widget)
{
    QImage picture;
    return paintedRegion(widget, picture);
}

QRegion UncompositedWindowMask::paintedRegion(QWidget& widget, QImage& picture)
{
    if (widget.width() <= 0 || widget.height() <= 0)
        return {};
    if (picture.size() != widget.size() || picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    // Half opaque or more: an edge smoothed over half a pixel or less is left out, as a shadow's faint
    // fringe is.
    return QRegion(QBitmap::fromImage(picture.createAlphaMask(Qt::ThresholdAlphaDither)));
}

QRegion UncompositedWindowMask::controlsRegion(const QWidget& window)
{
    QRegion controls;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->window() == &window && button->isVisibleTo(&window))
            controls |= QRect(button->mapTo(&window, QPoint()), button->size());
    }
    return controls & window.rect();
}

void UncompositedWindowMask::refresh()
{
    m_refreshScheduled = false;
    QWidget* window = m_window;
    if (!window || !window->isVisible())
        return;
    if (m_isComposited()) {
        clearOwnMask();
        return;
    }
    m_rendering = true;
    QRegion painted = paintedRegion(*window, m_picture) | controlsRegion(*window);
    m_rendering = false;
    if (painted.isEmpty())
        painted = leastOf();
    m_masks = true;
    if (window->mask() != painted)
        window->setMask(painted);
}

bool UncompositedWindowMask::eventFilter(QObject* watched, QEvent* event)
{
    // A window of its own among the children (a tooltip, a shadow), or a widget moved elsewhere, is no
    // part of this one's picture.
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != m_window && widget->window() != m_window)
        return false;
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
            follow(*child);
        scheduleRefresh();
        break;
    case QEvent::Show:
        // The window gets its mask before it is mapped, so that it never shows a black frame first.
        if (watched == m_window) {
            refresh();
            break;
        }
        scheduleRefresh();
        break;
    case QEvent::ChildRemoved:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
        // The window's own moves change nothing it paints.
        if (event->type() != QEvent::Move || watched != m_window)
            scheduleRefresh();
        break;
    case QEvent::Paint:
        if (!m_rendering)
            scheduleRefresh();
        break;
    default:
        break;
    }
    return false;
}

void UncompositedWindowMask::follow(QObject& object)
{
    object.installEventFilter(this);
    for (QObject* child : object.children()) {
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
            follow(*child);
    }
}

void UncompositedWindowMask::scheduleRefresh()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        if (m_refreshScheduled)
            refresh();
    });
}

void UncompositedWindowMask::clearOwnMask()
{
    if (!m_masks)
        return;
    m_masks = false;
    if (m_window)
        m_window->clearMask();
}

}
