#include "app/ui/home/HomeAreaSelectionSession.h"

#include "app/ui/home/AreaActionBar.h"
#include "app/ui/home/AreaSelectionView.h"
#include "app/ui/home/OverlayPanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

namespace kestrovane {

namespace {

// The least a person needs over the panels: a press on the overlay (not on its bar) starts a new
// rectangle there, dragging extends it, the release ends the gesture; Escape or Ctrl+W cancels and
// Return or Enter confirms while one of the panels holds the keyboard.
class AreaSelectionPointerDrawing final : public QObject {
public:
    explicit AreaSelectionPointerDrawing(const HomeAreaSelectionSession::MonitorRequest& request)
        : m_state(request.dragState)
        , m_screens(request.screens)
        , m_confirm(request.confirm)
        , m_cancel(request.cancel)
    {
        for (OverlayPanel* panel : request.panels)
            m_panels.emplace_back(panel);
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !ours(widget->window()) || !OverlayPanel::isOverlayPanel(widget->window()))
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (!isOverlaySurface(*widget))
                return false;
            static_cast<OverlayPanel*>(widget->window())->makeKey();
            m_state.setDragging(false);
            m_state.beginSelection(global(*static_cast<QMouseEvent*>(event)), screenAt(global(*static_cast<QMouseEvent*>(event))));
            return true;
        case QEvent::MouseMove:
            if (!*m_state.isDragging())
                return false;
            m_state.updateSelection(global(*static_cast<QMouseEvent*>(event)));
            return true;
        case QEvent::MouseButtonRelease:
            if (!*m_state.isDragging())
                return false;
            m_state.setDragging(false);
            return true;
        case QEvent::KeyPress:
            return handleKey(*static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }

private:
    bool ours(const QWidget* window) const
    {
        return std::any_of(m_panels.begin(), m_panels.end(), [window](const QPointer<QWidget>& panel) { return panel && panel.data() == window; });
    }
    // The overlay itself or what holds it, not the bar's controls.
    static bool isOverlaySurface(const QWidget& widget)
    {
        return OverlayPanel::isOverlayPanel(&widget) || dynamic_cast<const AreaSelectionView*>(&widget)
            || HomeAreaSelectionSession::selectionView(widget);
    }
    bool handleKey(const QKeyEvent& key)
    {
        const bool control = key.modifiers().testFlag(Qt::ControlModifier);
        const auto cancel = m_cancel;
        const auto confirm = m_confirm;
        if (key.key() == Qt::Key_Escape || (key.key() == Qt::Key_W && control)) {
            // The run may end here, and this filter with it.
            cancel();
            return true;
        }
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
            confirm();
            return true;
        }
        return false;
    }
    Point global(const QMouseEvent& event) const
    {
        const QPointF position = event.globalPosition();
        return { position.x(), ScreenCoordinateHelpers::primaryScreenHeight(m_screens) - position.y() };
    }
    std::optional<ScreenCoordinateHelpers::Screen> screenAt(const Point& point) const
    {
        return ScreenCoordinateHelpers::screenContaining(point, m_screens);
    }

    AreaDragState& m_state;
    std::vector<ScreenCoordinateHelpers::Screen> m_screens;
    // Plain widgets: a panel being destroyed is no longer one.
    std::vector<QPointer<QWidget>> m_panels;
    std::function<void()> m_confirm;
    std::function<void()> m_cancel;
};

}

HomeAreaSelectionSession::Monitors HomeAreaSelectionSession::installMonitors(const MonitorRequest& request)
{
    Monitors monitors;
    if (qApp)
        monitors.push_back(std::make_unique<AreaSelectionPointerDrawing>(request));
    return monitors;
}

}
