#include "app/ui/home/selection/HomeAreaSelectionSession.h"

#include "app/capture/selection/AreaSelectionSnapAssist.h"
#include "app/state/AppState.h"
#include "app/ui/home/overlay/OverlayKeyPress.h"
#include "app/ui/home/overlay/OverlayPanel.h"
#include "app/ui/home/selection/AreaSelectionGesture.h"
#include "app/ui/home/selection/AreaSelectionKeyboardFocus.h"
#include "app/ui/home/selection/AreaSelectionPanels.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <algorithm>

namespace kestrovane {

namespace {

using Interaction = AreaSelectionFocus::Interaction;
using MouseEvent = EventMonitors::MouseEvent;
using MonitorSource = AreaSelectionObservability::MonitorSource;

bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

bool isReturn(const OverlayKeyPress& press)
{
    return press.key == Qt::Key_Return || press.key == Qt::Key_Enter;
}

bool onAnyScreen(const Point& point, const std::vector<ScreenCoordinateHelpers::Screen>& screens)
{
    return std::any_of(screens.begin(), screens.end(), [&](const auto& screen) {
        const Rect& frame = screen.frame;
        return point.x >= frame.minX() && point.x < frame.maxX() && point.y >= frame.minY() && point.y < frame.maxY();
    });
}

}

HomeAreaSelectionSession::Monitors HomeAreaSelectionSession::installAreaDragMonitors(const MonitorRequest& request)
{
    m_monitors.clear();
    AreaSelectionKeyboardFocus::setCancelFocused(false);
    // One gesture slot per run, shared by both monitors.
    auto slot = std::make_shared<DragSlot>();
    auto handler = [weakSelf = weak_from_this(), request, slot](MonitorSource source) {
        return [weakSelf, request, slot, source](const MouseEvent& event) {
            const auto self = weakSelf.lock();
            if (self && self->m_selectionID == request.selectionID)
                self->handleMouse(event, source, request, *slot);
        };
    };
    Monitors monitors;
    if (auto local = EventMonitors::addLocalMouseMonitor(handler(MonitorSource::local)))
        monitors.push_back(std::move(local));
    auto current = [weakSelf = weak_from_this(), selectionID = request.selectionID] {
        const auto self = weakSelf.lock();
        return self && self->m_selectionID == selectionID;
    };
    OverlayKeyMonitor::Filter keys;
    keys.claims = [current](const OverlayKeyPress& press) { return current() && keyAction(press) != KeyAction::none; };
    keys.handle = [current, request](const OverlayKeyPress& press) {
        if (!current())
            return;
        // The run may end here, and these monitors with it.
        const auto action = keyAction(press);
        if (action == KeyAction::cancel)
            request.cancel();
        else if (action == KeyAction::confirm)
            request.confirm();
    };
    if (auto local = EventMonitors::addLocalKeyMonitor(std::move(keys)))
        monitors.push_back(std::move(local));
    if (m_executor) {
        if (auto global = m_services.addGlobalMouseMonitor(*m_executor, handler(MonitorSource::global)))
            monitors.push_back(std::move(global));
    }
    return monitors;
}

HomeAreaSelectionSession::KeyAction HomeAreaSelectionSession::keyAction(const OverlayKeyPress& press)
{
    if (isOverlayCancelKeyEvent(press) || (AreaSelectionKeyboardFocus::isCancelFocused() && isReturn(press)))
        return KeyAction::cancel;
    // A dimension being typed takes Return itself, to commit it.
    if (isTextInput(QApplication::focusWidget()))
        return KeyAction::none;
    return isReturn(press) ? KeyAction::confirm : KeyAction::none;
}

Point HomeAreaSelectionSession::pointerLocation(const MouseEvent& event, const std::vector<Screen>& screens) const
{
    if (!event.quartzLocation)
        return m_services.mouseLocation();
    const double top = ScreenCoordinateHelpers::mainScreenFrameInGlobalNS(screens).maxY();
    return { event.quartzLocation->x, top - event.quartzLocation->y };
}

void HomeAreaSelectionSession::handleMouse(const MouseEvent& event, MonitorSource source, const MonitorRequest& request, DragSlot& slot)
{
    switch (event.kind) {
    case MouseEvent::Kind::leftMouseDown:
        return handlePress(pointerLocation(event, request.screens), request, slot);
    case MouseEvent::Kind::leftMouseUp:
        if (const auto state = m_state.lock())
            state->areaSelectionObservability.recordCompleteAttempt(source, slot.has_value());
        return handleRelease(request, slot);
    case MouseEvent::Kind::mouseMoved:
        return scheduleFocusForCurrentMouse(request.selectionID);
    case MouseEvent::Kind::leftMouseDragged:
        return handleDrag(pointerLocation(event, request.screens), request, slot);
    }
}

void HomeAreaSelectionSession::handlePress(const Point& point, const MonitorRequest& request, DragSlot& slot)
{
    // A position no screen holds (or none at all) says nothing about the selection.
    if (!point.isFinite() || !onAnyScreen(point, request.screens))
        return;
    AreaDragState& state = request.dragState;
    const auto screen = ScreenCoordinateHelpers::screenContaining(point, request.screens);
    const auto frameScreen = screen ? screen : state.anchorScreen();
    const auto frame = frameScreen ? std::optional(frameScreen->frame) : std::nullopt;
    const auto target = AreaSelectionGesture::pressTarget(point, state.selectionRect(), frame, *state.actionBarSize(), request.screens);
    const bool onBar = target.kind == AreaSelectionGesture::PressTarget::Kind::actionBar;
    updateFocusForCurrentMouse(onBar ? Interaction::actionBarPress : Interaction::selectionPress, point);
    if (request.mode == AreaSelectionMode::recording)
        state.setSnapCandidates({});
    else if (state.snapCandidates().empty())
        state.setSnapCandidates(m_services.snapCandidates(request.screens));
    slot = AreaSelectionGesture::press(state, target, point, screen);
}

void HomeAreaSelectionSession::handleDrag(const Point& point, const MonitorRequest& request, const DragSlot& slot)
{
    if (!slot)
        return;
    updateFocusForCurrentMouse(Interaction::selectionPress, std::nullopt);
    AreaSelectionGesture::drag(request.dragState, *slot, point, ScreenCoordinateHelpers::screenContaining(point, request.screens), request.screens);
}

void HomeAreaSelectionSession::handleRelease(const MonitorRequest& request, DragSlot& slot)
{
    if (!slot)
        return;
    const auto operation = *std::exchange(slot, std::nullopt);
    if (AreaSelectionGesture::release(request.dragState, operation, request.screens) == AreaSelectionGesture::ReleaseOutcome::tooSmall)
        showTooSmallHint(request.dragState);
}

void HomeAreaSelectionSession::updateFocusForCurrentMouse(Interaction interaction, const std::optional<Point>& pointerLocation)
{
    const auto panels = panelPointers();
    OverlayPanel* panel = AreaSelectionPanels::panelUnderMouse(panels, toolkitMouseLocation());
    if (!panel)
        return;
    bool keepFocus = false;
    if (interaction == Interaction::hover) {
        // Someone typing a size on another screen's bar keeps the keyboard there.
        QWidget* key = QApplication::activeWindow();
        const bool keyIsOtherPanel = key && key != panel && std::find(panels.begin(), panels.end(), key) != panels.end();
        keepFocus = keyIsOtherPanel && isTextInput(key->focusWidget());
    }
    if (!keepFocus) {
        bool reset = interaction == Interaction::selectionPress;
        if (interaction == Interaction::actionBarPress && pointerLocation) {
            // A press into the field being edited keeps it editing; one elsewhere on the bar ends it.
            const QWidget* field = panel->focusWidget();
            if (isTextInput(field)) {
                const QPointF global = toolkitPosition(*pointerLocation);
                const QRect visible = field->rect().intersected(field->visibleRegion().boundingRect());
                reset = !visible.contains(field->mapFromGlobal(global).toPoint());
            }
        }
        AreaSelectionFocus::makePanelKey(*panel, reset);
    }
    AreaSelectionPanels::applyCursor(panels, m_services.setArrowCursor);
}

void HomeAreaSelectionSession::scheduleFocusForCurrentMouse(const Uuid& selectionID)
{
    if (m_selectionID != selectionID || m_pendingFocusRefresh || !m_executor)
        return;
    m_pendingFocusRefresh = true;
    m_executor->post([weakSelf = weak_from_this(), selectionID] {
        const auto self = weakSelf.lock();
        if (!self || self->m_selectionID != selectionID)
            return;
        self->m_pendingFocusRefresh = false;
        self->updateFocusForCurrentMouse(Interaction::hover, std::nullopt);
    });
}

void HomeAreaSelectionSession::refreshCursor()
{
    std::vector<QPointer<OverlayPanel>> held;
    for (const auto& panel : m_panels)
        held.emplace_back(panel.get());
    auto panels = [held] {
        std::vector<OverlayPanel*> live;
        for (const auto& panel : held) {
            if (panel)
                live.push_back(panel.data());
        }
        return live;
    };
    AreaSelectionPanels::applyCursor(panels(), m_services.setArrowCursor);
    if (!m_executor)
        return;
    MainExecutor& executor = *m_executor;
    executor.post([weakSelf = weak_from_this(), panels, &executor] {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        AreaSelectionPanels::applyCursor(panels(), self->m_services.setArrowCursor);
        executor.post([weakSelf, panels] {
            if (const auto self = weakSelf.lock())
                AreaSelectionPanels::sendSyntheticMouseMoveForCursorRefresh(panels(), self->toolkitMouseLocation());
        });
    });
}

void HomeAreaSelectionSession::showTooSmallHint(AreaDragState& dragState)
{
    if (const auto earlier = std::exchange(m_tooSmallHintTask, std::nullopt))
        earlier->cancel();
    dragState.reset();
    dragState.setShowTooSmallHint(true);
    if (!m_executor)
        return;
    m_tooSmallHintTask = m_executor->postAfter(1.5, [weakSelf = weak_from_this(), state = &dragState] {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        // The drag state is the session's; a run that ended took it along.
        if (self->m_dragState.get() == state || self->m_previousDragState.get() == state)
            state->setShowTooSmallHint(false);
        self->m_tooSmallHintTask.reset();
    });
}

}
