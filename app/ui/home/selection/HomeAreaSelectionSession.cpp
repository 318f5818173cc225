#include "app/ui/home/selection/HomeAreaSelectionSession.h"

#include "app/capture/selection/AreaSelectionInteractionMetrics.h"
#include "app/capture/selection/AreaSelectionMemory.h"
#include "app/capture/selection/AreaSelectionSnapAssist.h"
#include "app/state/AppState.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/selection/AreaHighlightPresentationBridge.h"
#include "app/state/selection/AreaSelectionPresentationBridge.h"
#include "app/state/windows/AppWindow.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/home/overlay/CrosshairHostingView.h"
#include "app/ui/home/overlay/OverlayPanel.h"
#include "app/ui/home/overlay/OverlayScreens.h"
#include "app/ui/home/selection/AreaActionBar.h"
#include "app/ui/home/selection/AreaSelectionPanels.h"
#include "app/ui/home/selection/AreaSelectionView.h"
#include "app/ui/home/selection/WindowUnderCursorFinder.h"
#include "platform/defaults/UserDefaults.h"

#include <QPointer>

#include <cmath>
#include <utility>

namespace kestrovane {

std::shared_ptr<HomeAreaSelectionSession> HomeAreaSelectionSession::make(Services services)
{
    if (!services.screens)
        services.screens = OverlayScreens::currentScreens;
    if (!services.mouseLocation)
        services.mouseLocation = OverlayScreens::pointerLocation;
    if (!services.snapCandidates)
        services.snapCandidates = [](const std::vector<Screen>& screens) {
            return AreaSelectionSnapAssist::windowCandidates(screens, WindowUnderCursorFinder::ownWindowIDs());
        };
    if (!services.defaults)
        services.defaults = UserDefaults::standard();
    if (!services.makePanel)
        services.makePanel = OverlayScreens::panelShowing;
    if (!services.setArrowCursor)
        services.setArrowCursor = AreaSelectionPanels::showArrowCursor;
    if (!services.addGlobalMouseMonitor)
        services.addGlobalMouseMonitor = EventMonitors::addGlobalMouseMonitor;
    return std::shared_ptr<HomeAreaSelectionSession>(new HomeAreaSelectionSession(std::move(services)));
}

HomeAreaSelectionSession::HomeAreaSelectionSession(Services services)
    : m_services(std::move(services))
{
}

HomeAreaSelectionSession::~HomeAreaSelectionSession()
{
    if (m_tooSmallHintTask)
        m_tooSmallHintTask->cancel();
    m_monitors.clear();
    // What an end left to go after its event goes now: it looks at this session's drag states.
    for (const auto& closing : m_closing)
        delete closing.data();
    AreaSelectionPresentationBridge::endAreaSession(m_selectionID);
    for (auto& panel : m_panels) {
        panel->setContentView(nullptr);
        panel->close();
    }
    m_panels.clear();
}

bool HomeAreaSelectionSession::beginStart(AppState& state)
{
    try {
        state.environment().lease.requireReadyForNewOperation();
    } catch (const std::exception& error) {
        state.errors().showError(error.what());
        return false;
    }
    if (!state.canPresentPendingAreaSelection())
        return false;
    if (AreaSelectionPresentationBridge::isSessionActive()) {
        frontPanels();
        AreaSelectionPanels::applyCursor(panelPointers(), m_services.setArrowCursor);
        return false;
    }
    return true;
}

void HomeAreaSelectionSession::startScreenshotSelection(const std::shared_ptr<AppState>& appState, std::function<void()> hideMainWindow,
    std::function<void(std::exception_ptr)> presentToolbarCaptureError)
{
    if (!appState || !beginStart(*appState))
        return;
    auto& hooks = appState->hooks();
    if (hooks.transferSelectionToPreviewTransition)
        hooks.transferSelectionToPreviewTransition();
    appState->screenshotCaptureSession().cancelDelayedScreenshot(DelayedScreenshotCancellationContext::supersededByCapture);
    if (hooks.suspendScreenshotPreviewForCapture)
        hooks.suspendScreenshotPreviewForCapture();
    m_previewOwnership = Direct {};

    const Uuid selectionID = Uuid::random();
    auto onSelected = [weakSelf = weak_from_this(), weakState = std::weak_ptr(appState), selectionID,
                          presentToolbarCaptureError = std::move(presentToolbarCaptureError)](const Rect& rect, const std::optional<Screen>& screen) {
        const auto self = weakSelf.lock();
        const auto state = weakState.lock();
        if (self && state)
            self->handleScreenshotSelection(rect, screen, selectionID, *state, presentToolbarCaptureError);
    };
    auto cancel = [weakSelf = weak_from_this(), weakState = std::weak_ptr(appState), selectionID] {
        const auto self = weakSelf.lock();
        const auto state = weakState.lock();
        if (self && state)
            self->handleScreenshotCancel(selectionID, *state);
    };
    m_selectionID = selectionID;
    AreaSelectionPresentationBridge::activeAreaSelectionID = selectionID;
    presentSelection(AreaSelectionMode::screenshot, *appState, onSelected, std::move(cancel), hideMainWindow, true);
}

void HomeAreaSelectionSession::startRecordingSelection(const std::shared_ptr<AppState>& appState, std::function<void()> hideMainWindow,
    StartAreaRecording startAreaRecording)
{
    if (!appState || !beginStart(*appState))
        return;
    const Uuid transitionID = appState->screenshotFlow().beginScreenshotPreviewTransition(false);
    m_previewOwnership = Transition { transitionID };

    const Uuid selectionID = Uuid::random();
    auto onSelected = [weakSelf = weak_from_this(), weakState = std::weak_ptr(appState), selectionID,
                          startAreaRecording = std::move(startAreaRecording)](const Rect& rect, const std::optional<Screen>& screen) {
        const auto self = weakSelf.lock();
        const auto state = weakState.lock();
        if (self && state)
            self->handleRecordingSelection(rect, screen, selectionID, *state, startAreaRecording);
    };
    auto cancel = [weakSelf = weak_from_this(), weakState = std::weak_ptr(appState), selectionID, transitionID] {
        const auto self = weakSelf.lock();
        const auto state = weakState.lock();
        if (self && state)
            self->handleRecordingCancel(selectionID, *state, transitionID);
    };
    m_selectionID = selectionID;
    AreaSelectionPresentationBridge::activeAreaSelectionID = selectionID;
    presentSelection(AreaSelectionMode::recording, *appState, onSelected, std::move(cancel), hideMainWindow, false);
}

void HomeAreaSelectionSession::presentSelection(AreaSelectionMode mode, AppState& state, const OnSelected& onSelected,
    std::function<void()> cancel, const std::function<void()>& hideMainWindow, bool recordsSurface)
{
    auto& bootstrap = AreaSelectionPresentationBridge::toolbarBootstrapVisibility;
    if (bootstrap != ToolbarBootstrapVisibility::none)
        m_restoreMainWindowAfterDismiss = std::exchange(bootstrap, ToolbarBootstrapVisibility::none) == ToolbarBootstrapVisibility::visible;
    else
        m_restoreMainWindowAfterDismiss = AppWindow::isShown(state.mainWindowForHotkey());

    const std::vector<Screen> screens = m_services.screens();
    m_screens = screens;
    m_executor = &state.environment().mainExecutor;
    m_state = state.weak_from_this();
    // The run before may still have a view finishing its turn with its state.
    std::erase_if(m_closing, [](const QPointer<QObject>& closing) { return closing.isNull(); });
    m_previousDragState = std::move(m_dragState);
    m_dragState = std::make_unique<AreaDragState>(AreaDragState::Services { AreaActionBar::measureTitleWidth, m_services.screens });
    AreaDragState& dragState = *m_dragState;
    dragState.setActionBarSize(AreaSelectionInteractionMetrics::estimatedActionBarSize(mode, AreaActionBar::measureTitleWidth));
    if (mode == AreaSelectionMode::screenshot)
        dragState.setSnapCandidates(m_services.snapCandidates(screens));
    const auto preferred = ScreenCoordinateHelpers::screenContaining(m_services.mouseLocation(), screens);
    if (const auto initial = AreaSelectionMemory::initialSelection(preferred, *m_services.defaults, screens))
        dragState.setSelection(initial->rect, initial->screen, false);

    auto confirm = [weakSelf = weak_from_this(), selectionID = *m_selectionID, onSelected] {
        const auto self = weakSelf.lock();
        if (self && self->m_selectionID == selectionID && self->m_dragState)
            self->confirmSelection(*self->m_dragState, onSelected);
    };
    auto guardedCancel = [weakSelf = weak_from_this(), selectionID = *m_selectionID, cancel = std::move(cancel)] {
        const auto self = weakSelf.lock();
        if (self && self->m_selectionID == selectionID)
            cancel();
    };
    for (const Screen& screen : screens) {
        auto panel = m_services.makePanel(screen);
        if (!panel)
            continue;
        auto* view = new AreaSelectionView(dragState, { screen.frame, mode, confirm, guardedCancel, screens });
        view->setObjectName("areaSelectionView");
        // The initial selection was stored before the view existed to hear of it.
        view->syncWithDragState();
        panel->setContentView(new CrosshairHostingView(view));
        m_panels.push_back(std::move(panel));
    }
    if (recordsSurface && state.hooks().beginScreenshotSelection)
        state.hooks().beginScreenshotSelection(state.screenshotSelectionTrigger, ScreenshotSurfaceCoordinator::ScreenshotSelectionKind::area,
            AppWindow::isShown(state.mainWindowForHotkey()));
    frontPanels();
    if (hideMainWindow)
        hideMainWindow();
    AreaSelectionPresentationBridge::isCaptureFiring = false;
    const MonitorRequest request { dragState, mode, *m_selectionID, screens, confirm, guardedCancel };
    m_monitors = m_services.installMonitors ? m_services.installMonitors(request) : installAreaDragMonitors(request);
    frontPanels();
    refreshCursor();
}

AreaSelectionView* HomeAreaSelectionSession::selectionView(const QWidget& widget)
{
    // The view declares no meta-object of its own, so it is told apart by its type, not by the toolkit.
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        if (auto* view = dynamic_cast<AreaSelectionView*>(child))
            return view;
    }
    return nullptr;
}

OverlayPanel* HomeAreaSelectionSession::panelUnderMouse() const
{
    return AreaSelectionPanels::panelUnderMouse(panelPointers(), toolkitMouseLocation());
}

std::vector<OverlayPanel*> HomeAreaSelectionSession::panelPointers() const
{
    std::vector<OverlayPanel*> panels;
    for (const auto& panel : m_panels)
        panels.push_back(panel.get());
    return panels;
}

QPointF HomeAreaSelectionSession::toolkitPosition(const Point& point) const
{
    const double top = ScreenCoordinateHelpers::mainScreenFrameInGlobalNS(m_screens).maxY();
    return EventMonitors::toolkitPosition({ point.x, top - point.y });
}

QPoint HomeAreaSelectionSession::toolkitMouseLocation() const
{
    const QPointF mouse = toolkitPosition(m_services.mouseLocation());
    return { int(std::floor(mouse.x())), int(std::floor(mouse.y())) };
}

void HomeAreaSelectionSession::frontPanels()
{
    for (const auto& panel : m_panels) {
        panel->show();
        panel->raise();
    }
    if (auto* key = panelUnderMouse())
        key->makeKey();
}

void HomeAreaSelectionSession::confirmSelection(AreaDragState& dragState, const OnSelected& onSelected)
{
    if (AreaSelectionPresentationBridge::isCaptureFiring)
        return;
    if (dragState.pendingWidthPixels() || dragState.pendingHeightPixels()) {
        dragState.setSelectionPixelSize(dragState.pendingWidthPixels(), dragState.pendingHeightPixels(), dragState.anchorScreen());
        dragState.setPendingWidthPixels(std::nullopt);
        dragState.setPendingHeightPixels(std::nullopt);
    }
    const std::optional<Rect> rect = *dragState.snapGuideRect() ? *dragState.snapGuideRect() : dragState.selectionRect();
    const double minimum = AreaSelectionInteractionMetrics::minimumSelectionSide;
    if (!rect || rect->width <= minimum || rect->height <= minimum)
        return showTooSmallHint(dragState);
    auto screen = ScreenCoordinateHelpers::screenForSelectionRect(*rect, std::nullopt, m_services.screens());
    if (!screen)
        screen = dragState.anchorScreen();
    try {
        AreaSelectionMemory::save(*rect, screen, *m_services.defaults);
    } catch (const std::exception&) {
        // The area stays remembered in memory; the capture goes on.
    }
    onSelected(*rect, screen);
}

void HomeAreaSelectionSession::handleRecordingSelection(const Rect& rect, const std::optional<Screen>& screen, const Uuid& selectionID,
    AppState& state, const StartAreaRecording& startAreaRecording)
{
    if (m_selectionID != selectionID || AreaSelectionPresentationBridge::isCaptureFiring)
        return;
    AreaSelectionPresentationBridge::isCaptureFiring = true;
    const auto displayID = ScreenCoordinateHelpers::displayID(screen);
    if (AreaHighlightPresentationBridge::presentAreaHighlight)
        AreaHighlightPresentationBridge::presentAreaHighlight(rect);
    if (const auto& recorder = state.screenRecorder())
        recorder->setActiveAreaRect(rect);
    dismissPanels();
    const bool restore = std::exchange(m_restoreMainWindowAfterDismiss, false);
    const auto ownership = std::exchange(m_previewOwnership, std::monostate {});
    const auto* transition = std::get_if<Transition>(&ownership);
    if (startAreaRecording && transition)
        startAreaRecording(rect, displayID, restore, transition->id);
}

void HomeAreaSelectionSession::handleScreenshotCancel(const Uuid& selectionID, AppState& state)
{
    if (m_selectionID != selectionID)
        return;
    const bool restore = std::exchange(m_restoreMainWindowAfterDismiss, false);
    dismissPanels();
    m_previewOwnership = std::monostate {};
    if (const auto& recorder = state.screenRecorder())
        recorder->cancelAreaSelection();
    auto& hooks = state.hooks();
    if (hooks.restoreSuspendedScreenshotPreview)
        hooks.restoreSuspendedScreenshotPreview();
    if (hooks.finishScreenshotSelection)
        hooks.finishScreenshotSelection(!restore);
    state.screenshotSelectionTrigger = ScreenshotSurfaceCoordinator::ScreenshotTrigger::toolbar;
    // The toolbar the selection hid comes back, as after a cancelled window pick: without a tray
    // it is the only way back to the application.
    if (restore)
        state.presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
}

void HomeAreaSelectionSession::handleRecordingCancel(const Uuid& selectionID, AppState& state, const Uuid& previewTransitionID)
{
    if (m_selectionID != selectionID || AreaSelectionPresentationBridge::isCaptureFiring)
        return;
    AreaSelectionPresentationBridge::isCaptureFiring = true;
    const bool restore = std::exchange(m_restoreMainWindowAfterDismiss, false);
    dismissPanels();
    m_previewOwnership = std::monostate {};
    if (const auto& recorder = state.screenRecorder())
        recorder->cancelAreaSelection();
    state.screenshotCaptureSession().resolveScreenshotPreviewTransition(previewTransitionID, Resolution::restore);
    if (state.hooks().finishScreenshotSelection)
        state.hooks().finishScreenshotSelection(!restore);
    if (restore)
        state.presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
}

void HomeAreaSelectionSession::dismissPanels()
{
    const bool hadPanel = !m_panels.empty();
    const auto selectionID = std::exchange(m_selectionID, std::nullopt);
    if (const auto hint = std::exchange(m_tooSmallHintTask, std::nullopt))
        hint->cancel();
    m_pendingFocusRefresh = false;
    // The end may come from a control on a panel, or a key the monitors are filtering, in the middle of
    // its event: panels and monitors go once it is over, the panels closed now.
    for (auto& panel : m_panels) {
        panel->close();
        m_closing.emplace_back(panel.get());
        panel.release()->deleteLater();
    }
    m_panels.clear();
    for (auto& monitor : m_monitors) {
        m_closing.emplace_back(monitor.get());
        monitor.release()->deleteLater();
    }
    m_monitors.clear();
    AreaSelectionPresentationBridge::endAreaSession(selectionID);
    AreaSelectionPresentationBridge::toolbarBootstrapVisibility = ToolbarBootstrapVisibility::none;
    if (hadPanel)
        m_services.setArrowCursor();
}

void HomeAreaSelectionSession::restoreOwnedPreview(AppState& state, const PreviewOwnership& ownership, Resolution resolution)
{
    auto& hooks = state.hooks();
    if (std::holds_alternative<Direct>(ownership)) {
        const auto& undo = resolution == Resolution::restore ? hooks.restoreSuspendedScreenshotPreview : hooks.dismissScreenshotPreview;
        if (undo)
            undo();
    } else if (const auto* transition = std::get_if<Transition>(&ownership)) {
        state.screenshotCaptureSession().resolveScreenshotPreviewTransition(transition->id, resolution);
    }
}

void HomeAreaSelectionSession::settleInterruptedSelection(AppState& state, Resolution resolution)
{
    if (!m_selectionID && m_panels.empty() && !ownsPreview())
        return;
    dismissPanels();
    m_restoreMainWindowAfterDismiss = false;
    const auto ownership = std::exchange(m_previewOwnership, std::monostate {});
    restoreOwnedPreview(state, ownership, resolution);
    if (std::holds_alternative<Direct>(ownership) && state.hooks().finishScreenshotSelection)
        state.hooks().finishScreenshotSelection(false);
    if (const auto& recorder = state.screenRecorder())
        recorder->withdrawAreaSelectionNeed();
    m_services.setArrowCursor();
}

}
