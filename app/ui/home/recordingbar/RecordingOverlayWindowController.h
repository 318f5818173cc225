#pragma once

#include "app/state/placement/ToolbarPresentationState.h"
#include "app/ui/home/recordingbar/RecordingOverlayHostView.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace kestrovane {

class AppState;
class AppWindow;
class FloatingBarChromeController;
struct FloatingBarTooltipBridge;
class RecordingOverlayFrontGuard;
class WindowMoveWatch;

// The recording overlay's window, one per run: a frameless 312 × 60 tool window above other windows
// on every workspace, shown without taking the keyboard, kept out of our own captures, rounded by a
// mask where no compositor draws its corners. It holds the host of the two recording bars, places the
// bar on the recording's display (fading it in when it was hidden or comes from another display),
// keeps where the user drags it during a recording, keeps it in front of other applications through a
// front guard while it shows, and gives it the floating-bar shadow and tooltips. While the state
// conceals the bar (a recording that cannot leave it out of its pictures), it stays off the screen
// until the person brings it forward, and goes again when the pointer that came over it leaves it.
// Frames are global, origin at the bottom left. Main thread only.
class RecordingOverlayWindowController final : public RecordingOverlayWindowControlling,
                                               public std::enable_shared_from_this<RecordingOverlayWindowController> {
public:
    struct Services {
        // The state's window for one of the application's top-level widgets.
        std::function<std::shared_ptr<AppWindow>(QWidget&)> appWindow;
        RecordingOverlayHostView::Bars bars;
        // Whether a compositing manager draws the desktop, so that the bar can fade in; by default the
        // desktop's answer.
        std::function<bool()> hasCompositingManager = {};
        // Gives one of our windows its level among our own and raises it, our windows on higher levels
        // staying above it; none keeps the levels numbers of this controller alone.
        std::function<void(QWidget&, int level)> setWindowLevel = {};
    };

    static constexpr double edgeInset = 24;
    // The bar's own level, and the level a bump raises it to.
    static constexpr int mainMenuLevel = 24;
    static constexpr int statusLevel = 25;
    // How long a hidden bar, or one that comes from another display, takes to fade in.
    static constexpr double revealDuration = 0.18;

    // Builds the window, hidden, at the bottom right of the main screen's visible frame.
    static std::shared_ptr<RecordingOverlayWindowController> make(const std::shared_ptr<AppState>&, Services);
    ~RecordingOverlayWindowController() override;

    // The level of the bar's tooltip window: above the device preview's while that shows.
    void setWindowLevel(int) override;
    void refreshPlacement(const std::string& reason, const std::shared_ptr<AppWindow>& fallbackWindow) override;
    void show(const RecordingOverlayPlacement&, const std::string& reason) override;
    void hide() override;
    void restoreFrontmostWithoutActivation(const std::string& reason) override;

    QWidget& window() const { return *m_window; }
    RecordingOverlayHostView& host() const { return *m_host; }
    FloatingBarChromeController& chrome() const { return *m_chrome; }
    // The bar's level: the main-menu level, or the status level after a bump.
    int windowLevel() const { return m_level; }
    int tooltipLevel() const { return m_tooltipLevel; }
    // The guard of the last show; none before it and after a hide.
    RecordingOverlayFrontGuard* frontGuard() const { return m_frontGuard.get(); }

private:
    RecordingOverlayWindowController(const std::shared_ptr<AppState>&, Services);
    void initialise();
    std::shared_ptr<AppWindow> appWindow() const;
    // Moves the bar to the placement; answers whether it must fade in (it was hidden or is on another
    // display), in which case it is transparent now.
    bool applyPlacement(const RecordingOverlayPlacement&);
    void bootstrapFrontmost();
    void orderFront(bool deminiaturize);
    void revealFloatingWindow();
    bool fadesWindows() const;
    // The bar's level and the tooltip's, given to the windows again.
    void applyLevels();
    void installRecordingOverlayFrontGuard();
    // The guard's rules, acting only while a recording runs.
    void bumpLevel();
    void restoreLevel();
    // A move the user made during a recording becomes the stored placement's origin.
    void windowMoved();
    // The state keeps the bar off the screen and nobody brought it forward.
    bool isConcealed() const;
    void pointerCrossed(bool entered);

    std::weak_ptr<AppState> m_appState;
    Services m_services;
    std::unique_ptr<QWidget> m_window;
    RecordingOverlayHostView* m_host = nullptr;
    std::shared_ptr<FloatingBarChromeController> m_chrome;
    std::shared_ptr<FloatingBarTooltipBridge> m_tooltipBridge;
    QPointer<WindowMoveWatch> m_moveWatch;
    std::unique_ptr<RecordingOverlayFrontGuard> m_frontGuard;
    int m_level = mainMenuLevel;
    // The pointer came over a bar that was brought forward over a recording that leaves it out.
    bool m_pointerCameOver = false;
    int m_tooltipLevel = floatingLevel;
};

}
