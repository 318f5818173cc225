#include "app/ui/home/recordingbar/RecordingOverlayWindowController.h"

#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"
#include "app/state/AppState.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowSystem.h"
#include "app/ui/home/chrome/FloatingBarChromeController.h"
#include "app/ui/home/chrome/FloatingBarTooltipWindow.h"
#include "app/ui/home/chrome/WindowMoveWatch.h"
#include "app/ui/home/recordingbar/RecordingOverlayFrontGuard.h"
#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/Utilities/WindowConfigurator.h"
#include "platform/compositing/DesktopCompositing.h"
#include "platform/exec/MainExecutor.h"

#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>
#include <functional>
#include <utility>

namespace kestrovane {

namespace {

constexpr double overlayRadius = 14;
constexpr const char* revealAnimationName = "recordingOverlayReveal";

void stopReveal(QWidget& window)
{
    if (auto* running = window.findChild<QVariantAnimation*>(revealAnimationName, Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
    }
}

// Tells the controller when the pointer comes over the bar's window and when it leaves it.
class PointerCrossingFilter final : public QObject {
public:
    PointerCrossingFilter(QObject& parent, std::function<void(bool entered)> crossed)
        : QObject(&parent)
        , m_crossed(std::move(crossed))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
            m_crossed(event->type() == QEvent::Enter);
        return false;
    }

private:
    std::function<void(bool)> m_crossed;
};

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
        *m_window, FloatingBarChromeController::Services { state ? &state->environment().mainExecutor : nullptr, m_services.hasCompositingManager });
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
    m_window->installEventFilter(new PointerCrossingFilter(*m_window, [weak = weak_from_this()](bool entered) {
        if (auto controller = weak.lock())
            controller->pointerCrossed(entered);
    }));
}

std::shared_ptr<AppWindow> RecordingOverlayWindowController::appWindow() const
{
    return m_window && m_services.appWindow ? m_services.appWindow(*m_window) : nullptr;
}

bool RecordingOverlayWindowController::applyPlacement(const RecordingOverlayPlacement& placement)
{
    const auto state = m_appState.lock();
    const auto window = appWindow();
    if (!state || !window)
        return false;
    bool needsReveal = true;
    if (AppWindow::isShown(window)) {
        const auto screen = window->screen();
        const auto current = screen ? screen->displayID : std::nullopt;
        needsReveal = !current || *current != placement.targetDisplayID;
    }
    stopReveal(*m_window);
    window->setAlphaValue(needsReveal ? 0 : 1);
    auto& toolbar = state->toolbarPresentationState;
    toolbar.isApplyingRecordingOverlayPlacement = true;
    WindowConfigurator::applyRecordingOverlay(*m_window, QPointF(m_window->pos()));
    // The bar's style puts it back on its own level, also after a bump.
    m_level = mainMenuLevel;
    applyLevels();
    applyRoundedMask(*m_window);
    window->setFrame({ placement.preferredOrigin.x, placement.preferredOrigin.y, RecordingOverlayPlacement::overlaySize.width,
        RecordingOverlayPlacement::overlaySize.height });
    toolbar.isApplyingRecordingOverlayPlacement = false;
    return needsReveal;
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
    m_tooltipLevel = level;
    // Every level of ours keeps the tooltip above other windows; above the device preview it is
    // raised over the preview's window too.
    if (auto* tooltip = m_chrome->tooltipWindow(); tooltip && tooltip->isVisible())
        tooltip->raise();
    applyLevels();
}

void RecordingOverlayWindowController::applyLevels()
{
    if (!m_services.setWindowLevel || !m_window)
        return;
    m_services.setWindowLevel(*m_window, m_level);
    if (auto* tooltip = m_chrome ? m_chrome->tooltipWindow() : nullptr)
        m_services.setWindowLevel(*tooltip, m_tooltipLevel);
}

bool RecordingOverlayWindowController::isConcealed() const
{
    const auto state = m_appState.lock();
    return state && state->toolbarPresentationState.recordingOverlayConcealed && !state->toolbarPresentationState.recordingOverlayRevealed;
}

// A bar brought forward over a recording that leaves it out goes again once the pointer that came over
// it moves away: the person acted, or chose not to.
void RecordingOverlayWindowController::pointerCrossed(bool entered)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    auto& toolbar = state->toolbarPresentationState;
    if (entered) {
        m_pointerCameOver = toolbar.recordingOverlayConcealed && toolbar.recordingOverlayRevealed;
        return;
    }
    if (!std::exchange(m_pointerCameOver, false) || !toolbar.recordingOverlayConcealed || !toolbar.recordingOverlayRevealed)
        return;
    toolbar.recordingOverlayRevealed = false;
    hide();
}

void RecordingOverlayWindowController::show(const RecordingOverlayPlacement& placement, const std::string&)
{
    if (!m_window)
        return;
    if (isConcealed()) {
        hide();
        return;
    }
    m_chrome->attach(*m_window);
    const bool needsReveal = applyPlacement(placement);
    bootstrapFrontmost();
    // A capture running now keeps the bar out of it as soon as it shows.
    CaptureSurfaceSuppressionCoordinator::shared()->refresh("recordingOverlay.show");
    m_chrome->syncFrame(RecordingOverlayPlacement::overlaySize.height, RecordingOverlayPlacement::overlaySize.width, 0);
    if (needsReveal)
        revealFloatingWindow();
    else
        m_chrome->refreshVisibility();
    installRecordingOverlayFrontGuard();
}

void RecordingOverlayWindowController::refreshPlacement(const std::string&, const std::shared_ptr<AppWindow>& fallbackWindow)
{
    const auto state = m_appState.lock();
    if (!state || isConcealed())
        return;
    const auto fallback = fallbackWindow ? fallbackWindow : appWindow();
    const bool needsReveal = applyPlacement(state->resolvedRecordingOverlayPlacement(fallback));
    m_chrome->syncFrame(RecordingOverlayPlacement::overlaySize.height, RecordingOverlayPlacement::overlaySize.width, 0);
    restoreFrontmostWithoutActivation("refreshPlacement");
    if (needsReveal && m_window)
        revealFloatingWindow();
    else
        m_chrome->refreshVisibility();
}

void RecordingOverlayWindowController::hide()
{
    m_frontGuard.reset();
    m_chrome->updateTooltip(std::nullopt, std::nullopt);
    if (!m_window)
        return;
    stopReveal(*m_window);
    if (const auto window = appWindow()) {
        window->setAlphaValue(1);
        if (window->isVisible())
            window->orderOut();
    }
    m_chrome->refreshVisibility();
}

void RecordingOverlayWindowController::orderFront(bool deminiaturize)
{
    const auto window = appWindow();
    if (!window || isConcealed())
        return;
    if (deminiaturize && window->isMiniaturized())
        window->deminiaturize();
    window->orderFrontRegardless();
    // Raised over everything, the bar goes back under our windows of higher levels.
    applyLevels();
}

// Shown in front now and once more a turn later, when the window manager has mapped it; the keyboard
// only while our application is the active one.
void RecordingOverlayWindowController::bootstrapFrontmost()
{
    const auto state = m_appState.lock();
    if (!state || !appWindow())
        return;
    const auto frontAndKey = [weak = weak_from_this()](bool deminiaturize) {
        const auto controller = weak.lock();
        const auto state = controller ? controller->m_appState.lock() : nullptr;
        const auto window = controller ? controller->appWindow() : nullptr;
        if (!window || !state)
            return;
        controller->orderFront(deminiaturize);
        const auto& windows = state->environment().windowSystem;
        if (windows && windows->isApplicationActive())
            window->makeKey();
    };
    frontAndKey(true);
    state->environment().mainExecutor.post([frontAndKey] { frontAndKey(false); });
}

void RecordingOverlayWindowController::restoreFrontmostWithoutActivation(const std::string&)
{
    orderFront(true);
}

bool RecordingOverlayWindowController::fadesWindows() const
{
    return m_services.hasCompositingManager ? m_services.hasCompositingManager() : DesktopCompositing::applicationIsComposited();
}

// The bar, transparent now, and its shadow come in together. Without a compositing manager nothing can
// fade: both show at once.
void RecordingOverlayWindowController::revealFloatingWindow()
{
    stopReveal(*m_window);
    const auto setAlpha = [weak = weak_from_this()](double alpha) {
        const auto controller = weak.lock();
        if (const auto window = controller ? controller->appWindow() : nullptr) {
            window->setAlphaValue(alpha);
            controller->m_chrome->refreshVisibility();
        }
    };
    if (!fadesWindows()) {
        setAlpha(1);
        return;
    }
    auto* animation = new QVariantAnimation(m_window.get());
    animation->setObjectName(revealAnimationName);
    animation->setDuration(static_cast<int>(std::lround(revealDuration * 1000)));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, m_window.get(), [setAlpha](const QVariant& value) { setAlpha(value.toDouble()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RecordingOverlayWindowController::installRecordingOverlayFrontGuard()
{
    const auto state = m_appState.lock();
    const auto& windows = state ? state->environment().windowSystem : nullptr;
    m_frontGuard.reset();
    if (!windows)
        return;
    const auto rule = [weak = weak_from_this()](void (RecordingOverlayWindowController::*step)()) {
        return [weak, step] {
            if (const auto controller = weak.lock())
                ((*controller).*step)();
        };
    };
    m_frontGuard = std::make_unique<RecordingOverlayFrontGuard>(appWindow(), *windows, state->environment().mainExecutor,
        RecordingOverlayFrontGuard::Rules { rule(&RecordingOverlayWindowController::bumpLevel), rule(&RecordingOverlayWindowController::restoreLevel) });
    m_frontGuard->installObservers();
}

void RecordingOverlayWindowController::bumpLevel()
{
    const auto state = m_appState.lock();
    if (!state || !appWindow() || state->currentScreen() != AppScreen::recording)
        return;
    if (m_level != statusLevel) {
        m_level = statusLevel;
        applyLevels();
    }
    restoreFrontmostWithoutActivation("frontGuard");
}

void RecordingOverlayWindowController::restoreLevel()
{
    const auto state = m_appState.lock();
    if (!state || !appWindow() || state->currentScreen() != AppScreen::recording)
        return;
    if (m_level != mainMenuLevel) {
        m_level = mainMenuLevel;
        applyLevels();
    }
}

}
