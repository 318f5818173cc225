#include "app/shell/SettingsWindowController.h"

#include "app/shell/AppEnvironment.h"
#include "app/state/AppState.h"
#include "app/ui/settings/HotkeySettingsView.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/settings/SettingsView.h"

#include <QBoxLayout>
#include <QWidget>

namespace kestrovane {

namespace {

QWidget* applicationPane(SettingsView::Tab tab)
{
    // The pane binds the shared server; made here, it is off until the switch or the launch turns it on.
    if (tab == SettingsView::Tab::automation)
        AppEnvironment::automationServer();
    if (tab != SettingsView::Tab::shortcuts)
        return SettingsView::applicationPane(tab);
    auto services = HotkeySettingsView::sharedServices();
    if (const auto* environment = AppEnvironment::sharedIfMade(); environment && environment->appState()) {
        services.preferences = environment->appState()->environment().preferences;
        services.hotkeys = environment->appState()->environment().hotkeys;
    }
    return new HotkeySettingsView(std::move(services));
}

}

SettingsWindowController::SettingsWindowController(SettingsOpener& opener)
    : m_opener(opener)
{
    m_opener.install([this](SettingsOpener::Tab tab) { show(tab); });
}

SettingsWindowController::~SettingsWindowController()
{
    m_opener.install({});
}

void SettingsWindowController::show(SettingsOpener::Tab tab)
{
    show();
    if (tab == SettingsOpener::Tab::shortcuts) {
        if (auto* view = m_window->findChild<SettingsView*>())
            view->select(SettingsView::Tab::shortcuts);
    }
}

void SettingsWindowController::show()
{
    if (!m_window) {
        m_window = std::make_unique<QWidget>(nullptr, Qt::Window);
        QWidget& window = *m_window;
        auto* view = new SettingsView(applicationPane);
        window.setObjectName(windowIdentifier);
        window.setWindowTitle(view->windowTitle());
        KestrovaneAppearance::hostingView(view);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.setMinimumSize(520, 420);
        window.resize(SettingsView::defaultSize);
        QPalette background = KestrovaneAppearance::forcedDark();
        background.setColor(QPalette::Window, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::windowBackground)));
        window.setPalette(background);
        window.setAutoFillBackground(true);
    }
    m_window->show();
    if (m_window->isMinimized())
        m_window->showNormal();
    // On X11 Qt asks the window manager for the focus with _NET_ACTIVE_WINDOW; some refuse it.
    m_window->raise();
    m_window->activateWindow();
}

}
