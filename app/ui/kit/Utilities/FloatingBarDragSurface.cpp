#include "app/ui/kit/Utilities/FloatingBarDragSurface.h"

#include "app/ui/kit/Utilities/WindowDragGesture.h"

#include <QChildEvent>
#include <QEvent>
#include <QRegion>

namespace kestrovane {

namespace {

constexpr const char* overlayName = "floatingBarDragSurface";
// Without a meta-object of their own, the marks are found by name.
constexpr const char* regionName = "kestrovaneFloatingBarControlRegion";

// The mark a control carries: it watches the control and the widgets between it and its bar, and
// asks the bar's surface to collect the regions again whenever one of them moves, resizes, shows,
// hides or changes parent.
class FloatingBarControlRegion final : public QObject {
public:
    explicit FloatingBarControlRegion(QWidget& control)
        : QObject(&control)
        , m_control(control)
    {
        setObjectName(regionName);
        watchAncestors();
    }

    QWidget& control() const { return m_control; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ParentChange:
            watchAncestors();
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (auto* overlay = surface())
                overlay->updateExcludedRects();
            break;
        default:
            break;
        }
        return false;
    }

private:
    FloatingBarWindowDragOverlay* surface() const
    {
        for (QWidget* ancestor = m_control.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (auto* overlay = ancestor->findChild<FloatingBarWindowDragOverlay*>(overlayName, Qt::FindDirectChildrenOnly))
                return overlay;
        }
        return nullptr;
    }

    void watchAncestors()
    {
        for (QWidget* widget = &m_control; widget; widget = widget->parentWidget()) {
            // Installing again moves the filter to the front; it is never there twice.
            widget->installEventFilter(this);
            if (widget->findChild<FloatingBarWindowDragOverlay*>(overlayName, Qt::FindDirectChildrenOnly) || widget->isWindow())
                break;
        }
    }

    QWidget& m_control;
};

}

void floatingBarControlRegion(QWidget& control)
{
    if (control.findChild<QObject*>(regionName, Qt::FindDirectChildrenOnly))
        return;
    new FloatingBarControlRegion(control);
}

FloatingBarWindowDragOverlay& floatingBarDragSurface(QWidget& bar)
{
    if (auto* overlay = bar.findChild<FloatingBarWindowDragOverlay*>(overlayName, Qt::FindDirectChildrenOnly))
        return *overlay;
    return *new FloatingBarWindowDragOverlay(bar);
}

FloatingBarWindowDragOverlay::FloatingBarWindowDragOverlay(QWidget& bar)
    : QWidget(&bar)
    , m_bar(bar)
{
    setObjectName(overlayName);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(bar.rect());
    WindowDragGesture::attach(*this);
    bar.installEventFilter(this);
    raise();
    updateExcludedRects();
    show();
}

bool FloatingBarWindowDragOverlay::startsDrag(const QRectF& bounds, const std::vector<QRectF>& excludedRects, QPointF point)
{
    if (excludedRects.empty() || !bounds.contains(point))
        return false;
    for (const QRectF& region : excludedRects) {
        if (region.adjusted(-controlMargin, -controlMargin, controlMargin, controlMargin).contains(point))
            return false;
    }
    return true;
}

void FloatingBarWindowDragOverlay::updateExcludedRects()
{
    std::vector<QRectF> rects;
    // In the bar's tree order: a control before the controls after it.
    for (const auto* region : m_bar.findChildren<QObject*>(regionName)) {
        const QWidget& control = static_cast<const FloatingBarControlRegion*>(region)->control();
        if (!control.isVisibleTo(&m_bar))
            continue;
        rects.emplace_back(QRectF(mapFrom(&m_bar, control.mapTo(&m_bar, QPoint(0, 0))), QSizeF(control.size())));
    }
    m_excludedRects = std::move(rects);
    // The press reaches what lies under the surface wherever the surface is not: everywhere while no
    // region is known, else on the grown regions.
    QRegion area(rect());
    for (const QRectF& region : m_excludedRects)
        area -= region.adjusted(-controlMargin, -controlMargin, controlMargin, controlMargin).toAlignedRect();
    const bool passesEverything = m_excludedRects.empty() || area.isEmpty();
    setAttribute(Qt::WA_TransparentForMouseEvents, passesEverything);
    if (passesEverything)
        clearMask();
    else
        setMask(area);
}

bool FloatingBarWindowDragOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_bar)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(m_bar.rect());
        updateExcludedRects();
        break;
    case QEvent::ChildAdded:
        // Content added later would lie over the surface.
        if (static_cast<QChildEvent*>(event)->child() != this)
            raise();
        break;
    case QEvent::LayoutRequest:
        updateExcludedRects();
        break;
    default:
        break;
    }
    return false;
}

}
