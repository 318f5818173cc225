#include "app/ui/home/RecordingOverlayWindowController.h"

#include "app/state/AppState.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowSystem.h"
#include "app/ui/home/FloatingBarChromeController.h"
#include "app/ui/home/WindowMoveWatch.h"
#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/Utilities/WindowConfigurator.h"

#include <QBitmap>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace kestrovane {

namespace {

constexpr double overlayRadius = 14;

void applyRoundedMask(QWidget& window)
{
    QBitmap mask(window.size());
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(DSShapes::roundedRectangle(QRectF(window.rect()), overlayRadius), Qt::color1);
    painter.end();
    window.setMask(mask);
}

}

std::shared_ptr<RecordingOverlayWindowController> RecordingOverlayWindowController::make(const std::shared_ptr<AppState>& state, Services services)
{
    auto controller = std::shared_ptr<RecordingOverlayWindowController>(new RecordingOverlayWindowController(state, std::move(services)));
    controller->initialise();
    return controller;
}

RecordingOverlayWindowController::RecordingOverlayWindowController(const std::shared_ptr<AppState>& state, Services services)
    : m_appState(state)
    , m_services(std::move(services))
    , m_tooltipBridge(std::make_shared<FloatingBarTooltipBridge>())
{
}

RecordingOverlayWindowController::~RecordingOverlayWindowController()
{
    delete m_moveWatch.data();
    m_chrome.reset();
}

void RecordingOverlayWindowController::initialise()
{
    const auto state = m_appState.lock();
    m_window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    m_window->setObjectName(QString::fromUtf8(KestrovaneWindowID::recordingOverlay.data(), int(KestrovaneWindowID::recordingOverlay.size())));
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_host = new RecordingOverlayHostView(state, m_services.bars, m_tooltipBridge);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(KestrovaneAppearance::firstMouseHostingView(m_host));
    m_chrome = std::make_shared<FloatingBarChromeController>(
        *m_window, FloatingBarChromeController::Services { state ? &state->environment().mainExecutor : nullptr, {} });
    m_tooltipBridge->handler = FloatingBarChromeController::tooltipHandler(m_chrome);

    // The bottom right of the main screen's visible frame until a placement comes.
    const auto& windows = state ? state->environment().windowSystem : nullptr;
    const auto main = windows ? windows->mainScreen() : std::nullopt;
    Point origin;
    if (main)
        origin = { main->visibleFrame.x + main->visibleFrame.width - RecordingOverlayPlacement::overlaySize.width - edgeInset,
            main->visibleFrame.y + edgeInset };
    applyPlacement({ 0, origin });
    m_chrome->attach(*m_window);
    m_chrome->syncFrame(RecordingOverlayPlacement::overlaySize.height, RecordingOverlayPlacement::overlaySize.width, 0);
    if (state && m_services.appWindow)
        state->toolbarPresentationState.recordingOverlayWindow = m_services.appWindow(*m_window);
    m_moveWatch = new WindowMoveWatch(*m_window, [weak = weak_from_this()] {
        if (auto controller = weak.lock())
            controller->windowMoved();
    });
}

void RecordingOverlayWindowController::applyPlacement(const RecordingOverlayPlacement& placement)
{
    const auto state = m_appState.lock();
    ToolbarPresentationState* toolbar = state ? &state->toolbarPresentationState : nullptr;
    if (toolbar)
        toolbar->isApplyingRecordingOverlayPlacement = true;
    WindowConfigurator::applyRecordingOverlay(*m_window, QPointF(m_window->pos()));
    applyRoundedMask(*m_window);
    const Rect frame { placement.preferredOrigin.x, placement.preferredOrigin.y, RecordingOverlayPlacement::overlaySize.width,
        RecordingOverlayPlacement::overlaySize.height };
    if (const auto window = m_services.appWindow ? m_services.appWindow(*m_window) : nullptr)
        window->setFrame(frame);
    if (toolbar)
        toolbar->isApplyingRecordingOverlayPlacement = false;
}

void RecordingOverlayWindowController::windowMoved()
{
    const auto state = m_appState.lock();
    if (!state || !m_services.appWindow)
        return;
    auto& toolbar = state->toolbarPresentationState;
    if (toolbar.isApplyingRecordingOverlayPlacement || state->currentScreen() != AppScreen::recording || !toolbar.recordingOverlayPlacement)
        return;
    const auto window = m_services.appWindow(*m_window);
    if (!window)
        return;
    const Rect frame = window->frame();
    const Point origin { frame.x, frame.y };
    if (toolbar.recordingOverlayPlacement->preferredOrigin != origin)
        toolbar.recordingOverlayPlacement->preferredOrigin = origin;
}

void RecordingOverlayWindowController::setWindowLevel(int level)
{
    m_level = level;
    // Every level of ours keeps the bar above other windows; above the device preview it is raised
    // over the preview's window too.
    if (m_window->isVisible())
        m_window->raise();
}

void RecordingOverlayWindowController::show(const RecordingOverlayPlacement& placement, const std::string&)
{
    m_chrome->attach(*m_window);
    applyPlacement(placement);
    m_window->show();
    m_window->raise();
    m_chrome->syncFrame(RecordingOverlayPlacement::overlaySize.height, RecordingOverlayPlacement::overlaySize.width, 0);
    m_chrome->refreshVisibility();
}

void RecordingOverlayWindowController::refreshPlacement(const std::string&, const std::shared_ptr<AppWindow>& fallbackWindow)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    auto fallback = fallbackWindow;
    if (!fallback && m_services.appWindow)
        fallback = m_services.appWindow(*m_window);
    applyPlacement(state->resolvedRecordingOverlayPlacement(fallback));
    m_chrome->syncFrame(RecordingOverlayPlacement::overlaySize.height, RecordingOverlayPlacement::overlaySize.width, 0);
    restoreFrontmostWithoutActivation("refreshPlacement");
}

void RecordingOverlayWindowController::hide()
{
    m_chrome->updateTooltip(std::nullopt, std::nullopt);
    m_window->setWindowOpacity(1);
    if (m_window->isVisible())
        m_window->hide();
    m_chrome->refreshVisibility();
}

void RecordingOverlayWindowController::restoreFrontmostWithoutActivation(const std::string&)
{
    if (m_window->isMinimized())
        m_window->showNormal();
    if (!m_window->isVisible())
        return;
    m_window->raise();
}

}
