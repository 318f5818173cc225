#pragma once

#include "app/ui/home/welcome/WelcomePresentation.h"
#include "app/ui/home/welcome/WelcomeView.h"
#include "platform/uuid/Uuid.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kestrovane {

class AppState;
class WelcomeDismissKeyFilter;
class WelcomeWindow;

// The welcome window of the process and its presentations: a frameless window of 880 × 640 points
// centred on its screen, made once and reused, translucent where a compositing manager draws the
// desktop, showing a new welcome view over a dark rounded plate for each presentation. The first-run
// onboarding cannot be dismissed with a key and records onboarding when it completes; a preview or a
// replay closes with Escape or Ctrl+W. What each presentation may do and leaves behind is the
// presentation's (WelcomePresentation). Main thread only.
class WelcomeWindowController final {
public:
    using PresentationMode = WelcomePresentation::Mode;
    using ActivePresentation = WelcomePresentation::ActivePresentation;

    struct Services {
        // What each new view works with; the application's own where left unset.
        std::function<WelcomeView::Services()> viewServices;
        // By default the desktop's answer: the X11 compositing manager's, yes on Wayland.
        std::function<bool()> hasCompositingManager = {};
        WelcomePresentation::Services presentation = {};
    };

    static constexpr double cornerRadius = 22;

    WelcomeWindowController(const std::shared_ptr<AppState>&, Services);
    ~WelcomeWindowController();
    WelcomeWindowController(const WelcomeWindowController&) = delete;
    WelcomeWindowController& operator=(const WelcomeWindowController&) = delete;

    // Presents the window in the mode with fresh content; see WelcomePresentation::show.
    void show(PresentationMode);
    void presentPreviewOrOnboarding();
    void replayWelcome();
    // Hides the window; with an identifier, only when it names the presentation on screen.
    void hide(std::optional<Uuid> presentationID = std::nullopt);

    QWidget& window() const;
    // The view of the presentation on screen, or of the last one.
    WelcomeView* view() const { return m_view; }
    const std::optional<ActivePresentation>& activePresentation() const { return m_presentation->activePresentation(); }
    std::optional<Uuid> activePresentationID() const;
    bool hasDismissKeyFilter() const;

private:
    class WindowSurface;

    bool hasCompositingManager() const;
    void present(const Uuid& presentationID);
    QWidget* makeContentView(const Uuid& presentationID, bool translucent);

    std::weak_ptr<AppState> m_state;
    Services m_services;
    std::unique_ptr<WelcomeWindow> m_window;
    std::unique_ptr<WindowSurface> m_surface;
    std::unique_ptr<WelcomePresentation> m_presentation;
    std::unique_ptr<WelcomeDismissKeyFilter> m_dismissKeys;
    QPointer<QWidget> m_content;
    QPointer<WelcomeView> m_view;
    // The completion of a view runs only while this lives.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
};

}
