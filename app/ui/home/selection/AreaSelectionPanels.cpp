#include "app/ui/home/selection/AreaSelectionPanels.h"

#include "app/ui/home/overlay/CrosshairHostingView.h"
#include "app/ui/home/overlay/OverlayPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace kestrovane::AreaSelectionPanels {

namespace {

OverlayPanel* panelHolding(const std::vector<OverlayPanel*>& panels, const QPoint& mouse)
{
    const auto found = std::find_if(panels.begin(), panels.end(), [&](OverlayPanel* panel) { return panel && panel->geometry().contains(mouse); });
    return found == panels.end() ? nullptr : *found;
}

}

OverlayPanel* panelUnderMouse(const std::vector<OverlayPanel*>& panels, const QPoint& mouse)
{
    if (auto* panel = panelHolding(panels, mouse))
        return panel;
    if (const QScreen* main = QGuiApplication::primaryScreen()) {
        const auto covering = std::find_if(panels.begin(), panels.end(), [&](OverlayPanel* panel) { return panel && panel->geometry() == main->geometry(); });
        if (covering != panels.end())
            return *covering;
    }
    return panels.empty() ? nullptr : panels.front();
}

void showArrowCursor()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void applyCursor(const std::vector<OverlayPanel*>& panels, const std::function<void()>& setArrowCursor)
{
    if (setArrowCursor)
        setArrowCursor();
    for (OverlayPanel* panel : panels) {
        if (auto* hosting = panel ? dynamic_cast<CrosshairHostingView*>(panel->contentView()) : nullptr)
            hosting->resetCursorRects();
    }
}

void sendSyntheticMouseMoveForCursorRefresh(const std::vector<OverlayPanel*>& panels, const QPoint& mouse)
{
    QWidget* window = panelHolding(panels, mouse);
    if (!window)
        window = QApplication::activeWindow();
    if (!window || !window->geometry().contains(mouse))
        return;
    // Through the panel's window, as the pointer's own moves come, so that the widget under the pointer
    // is entered and its cursor set; never through the X server, where it would reach other programs.
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    const QPointF local = handle->mapFromGlobal(QPointF(mouse));
    QMouseEvent move(QEvent::MouseMove, local, local, QPointF(mouse), Qt::NoButton, Qt::NoButton, QGuiApplication::queryKeyboardModifiers());
    QCoreApplication::sendEvent(handle, &move);
}

}
