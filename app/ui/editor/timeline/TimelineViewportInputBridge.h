#pragma once

#include "app/ui/kit/Utilities/ApplicationEventMonitor.h"
#include "app/ui/kit/Utilities/ClickCounter.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrovane {

// An invisible layer over the timeline's viewport that turns the window's pinches, scrolls and double
// clicks over it into zoom, pan and fit, while single clicks and everything it does not use reach the
// rows below. It takes no mouse event itself: it watches the application's events while it is shown.
class TimelineViewportInputBridge final : public QWidget {
public:
    struct Callbacks {
        // A magnification delta about x (this widget's coordinates, held within its width).
        std::function<void(double delta, double x)> onMagnify;
        // Pans by the points; answers whether the content moved.
        std::function<bool(double delta)> onPan;
        std::function<void()> onDoubleClick;
        // Where a double click is left to the views below; the point's origin is the top left.
        std::function<bool(QPointF)> doubleClickExclusion;
    };

    explicit TimelineViewportInputBridge(Callbacks, QWidget* parent = nullptr);

    // The latest callbacks, used from the next event on.
    void setCallbacks(Callbacks);
    bool isMonitoring() const { return m_monitor.isInstalled(); }

    // Whether the bridge used the event (so it goes no further).
    bool handle(QObject& receiver, QEvent&);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    bool concerns(QObject& receiver, QPointF global, QPointF& local) const;
    void magnify(double delta, double x);
    bool decide(QObject& receiver, QEvent&);

    // The event last decided on: Qt shows it to the application's filters again for each parent it
    // propagates to, and it must count and act once.
    struct Sighting {
        int type = 0;
        std::uint64_t timestamp = 0;
        QPointF global;
        bool operator==(const Sighting&) const = default;
    };
    std::optional<Sighting> m_lastSighting;
    bool m_lastDecision = false;

    Callbacks m_callbacks;
    ApplicationEventMonitor m_monitor;
    ClickCounter m_clicks;
};

}
