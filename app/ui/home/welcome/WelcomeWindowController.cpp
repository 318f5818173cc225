#include "app/ui/home/welcome/WelcomeWindowController.h"

#include "app/state/AppState.h"
#include "app/ui/home/welcome/WelcomeDismissKeyFilter.h"
#include "app/ui/home/welcome/WelcomeWindow.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/Utilities/WindowConfigurator.h"
#include "platform/compositing/DesktopCompositing.h"
#include "platform/defaults/UserDefaults.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

QPainterPath roundedOutline(const QRectF& bounds)
{
    QPainterPath path;
    path.addRoundedRect(bounds, WelcomeWindowController::cornerRadius, WelcomeWindowController::cornerRadius);
    return path;
}

// The dark plate behind the welcome content: the forced dark window colour, rounded, with the
// content laid over it. No blur of what lies behind: the desktop only shows through the colour's
// translucency.
class WelcomeContentPlate final : public QWidget {
public:
    explicit WelcomeContentPlate(QWidget* content)
    {
        setObjectName("welcomeContentPlate");
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedOutline(QRectF(rect())), KestrovaneAppearance::forcedDark().color(QPalette::Window));
    }
};

}

class WelcomeWindowController::WindowSurface final : public WelcomePresentation::Surface {
public:
    explicit WindowSurface(WelcomeWindowController& controller)
        : m_controller(controller)
    {
    }

    bool hasWindow() const override { return m_controller.m_window != nullptr; }
    bool isVisible() const override { return m_controller.m_window->isVisible(); }
    bool isKey() const override { return m_controller.m_window->isActiveWindow(); }
    void present(const Uuid& presentationID) override { m_controller.present(presentationID); }
    void orderOut() override { m_controller.m_window->hide(); }
    void setDismissKeysInstalled(bool installed) override
    {
        if (installed)
            m_controller.m_dismissKeys->install();
        else
            m_controller.m_dismissKeys->remove();
    }

private:
    WelcomeWindowController& m_controller;
};

WelcomeWindowController::WelcomeWindowController(const std::shared_ptr<AppState>& state, Services services)
    : m_state(state)
    , m_services(std::move(services))
    , m_window(std::make_unique<WelcomeWindow>())
    , m_surface(std::make_unique<WindowSurface>(*this))
    , m_presentation(std::make_unique<WelcomePresentation>(state, *m_surface, m_services.presentation))
{
    m_dismissKeys = std::make_unique<WelcomeDismissKeyFilter>(WelcomeDismissKeyFilter::Handlers {
        .accepts = [this] { return m_presentation->acceptsDismissKey(); },
        .take = [this] { return m_presentation->takeDismissKey(); },
    });
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    WindowConfigurator::applyWelcome(*m_window, hasCompositingManager());
}

WelcomeWindowController::~WelcomeWindowController()
{
    m_dismissKeys->remove();
}

QWidget& WelcomeWindowController::window() const
{
    return *m_window;
}

std::optional<Uuid> WelcomeWindowController::activePresentationID() const
{
    const auto& active = activePresentation();
    return active ? std::optional(active->id) : std::nullopt;
}

bool WelcomeWindowController::hasDismissKeyFilter() const
{
    return m_dismissKeys->isInstalled();
}

bool WelcomeWindowController::hasCompositingManager() const
{
    return m_services.hasCompositingManager ? m_services.hasCompositingManager() : DesktopCompositing::applicationIsComposited();
}

void WelcomeWindowController::show(PresentationMode mode)
{
    m_presentation->show(mode);
}

void WelcomeWindowController::presentPreviewOrOnboarding()
{
    m_presentation->presentPreviewOrOnboarding();
}

void WelcomeWindowController::replayWelcome()
{
    m_presentation->replayWelcome();
}

void WelcomeWindowController::hide(std::optional<Uuid> presentationID)
{
    m_presentation->hide(presentationID);
}

QWidget* WelcomeWindowController::makeContentView(const Uuid& presentationID, bool translucent)
{
    auto services = m_services.viewServices ? m_services.viewServices() : WelcomeView::Services {};
    if (!services.preferences) {
        const auto state = m_state.lock();
        services.preferences = state ? state->environment().preferences : UserDefaults::standard();
    }
    services.translucent = translucent;
    auto* view = new WelcomeView(
        [this, lifetime = std::weak_ptr(m_lifetime), presentationID] {
            if (lifetime.lock())
                m_presentation->handleCompletion(presentationID);
        },
        std::move(services));
    m_view = view;
    return new WelcomeContentPlate(KestrovaneAppearance::hostingView(view));
}

void WelcomeWindowController::present(const Uuid& presentationID)
{
    const bool translucent = hasCompositingManager();
    if (m_content) {
        m_window->layout()->removeWidget(m_content);
        m_content->hide();
        // The old content may be running the click that completed it.
        m_content->deleteLater();
    }
    m_content = makeContentView(presentationID, translucent);
    m_window->layout()->addWidget(m_content);
    WindowConfigurator::applyWelcome(*m_window, translucent);
    // The content draws the window's whole visible shape; a plate under it would fill the clear corners.
    m_window->setAutoFillBackground(!translucent);
    if (translucent)
        m_window->clearMask();
    else
        m_window->setMask(QRegion(roundedOutline(QRectF(QPointF(), WindowConfigurator::welcomeSize)).toFillPolygon().toPolygon()));
    m_window->showNormal();
    if (const auto state = m_state.lock(); state && state->services().applicationActivator)
        state->services().applicationActivator(true);
    m_window->raise();
    m_window->activateWindow();
    // Shown again soon after it was hidden, the window can still be the toolkit's focus window while no
    // widget window is active; no focus change then comes to make it the active one again.
    if (QGuiApplication::focusWindow() && QGuiApplication::focusWindow() == m_window->windowHandle() && QApplication::activeWindow() != m_window.get())
        QApplication::setActiveWindow(m_window.get());
}

}
