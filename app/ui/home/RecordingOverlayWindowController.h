#pragma once

#include "app/state/placement/ToolbarPresentationState.h"
#include "app/ui/home/RecordingOverlayHostView.h"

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
class WindowMoveWatch;

// The recording overlay's window, one per run: a frameless 312 × 60 tool window above other windows
// on every workspace, shown without taking the keyboard, kept out of our own captures, rounded by a
// mask where no compositor draws its corners. It holds the host of the two recording bars, places the
// bar on the recording's display, keeps where the user drags it during a recording, and shows the
// bars' tooltips in the chrome's tooltip window. Frames are global, origin at the bottom left. Main
// thread only.
class RecordingOverlayWindowController final : public RecordingOverlayWindowControlling,
                                               public std::enable_shared_from_this<RecordingOverlayWindowController> {
public:
    struct Services {
        // The state's window for one of the application's top-level widgets.
        std::function<std::shared_ptr<AppWindow>(QWidget&)> appWindow;
        RecordingOverlayHostView::Bars bars;
    };

    static constexpr double edgeInset = 24;

    // Builds the window, hidden, at the bottom right of the main screen's visible frame.
    static std::shared_ptr<RecordingOverlayWindowController> make(const std::shared_ptr<AppState>&, Services);
    ~RecordingOverlayWindowController() override;

    void setWindowLevel(int) override;
    void refreshPlacement(const std::string& reason, const std::shared_ptr<AppWindow>& fallbackWindow) override;
    void show(const RecordingOverlayPlacement&, const std::string& reason) override;
    void hide() override;
    void restoreFrontmostWithoutActivation(const std::string& reason) override;

    QWidget& window() const { return *m_window; }
    RecordingOverlayHostView& host() const { return *m_host; }
    FloatingBarChromeController& chrome() const { return *m_chrome; }
    int windowLevel() const { return m_level; }

private:
    RecordingOverlayWindowController(const std::shared_ptr<AppState>&, Services);
    void initialise();
    void applyPlacement(const RecordingOverlayPlacement&);
    // A move the user made during a recording becomes the stored placement's origin.
    void windowMoved();

    std::weak_ptr<AppState> m_appState;
    Services m_services;
    std::unique_ptr<QWidget> m_window;
    RecordingOverlayHostView* m_host = nullptr;
    std::shared_ptr<FloatingBarChromeController> m_chrome;
    std::shared_ptr<FloatingBarTooltipBridge> m_tooltipBridge;
    QPointer<WindowMoveWatch> m_moveWatch;
    int m_level = floatingLevel;
};

}
