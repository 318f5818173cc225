#pragma once

#include "app/ui/kit/Utilities/DisplayTickSource.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kestrovane {

class Clock;
class DSMovementAnimator;
class EditorViewModel;

// The moving playhead over the timeline's rows: a 28-point strip painted from a picture made only when
// its height, hover or scale change, and moved (never repainted) to where the playback clock has the
// playhead. While playing, a frame ticker moves it each display frame to the time predicted for that
// frame and scrolls the timeline to keep it in sight. It takes no pointer input and has no accessibility
// element. Main thread only.
class SmoothTimelinePlayheadView final : public QWidget {
public:
    struct Inputs {
        std::shared_ptr<EditorViewModel> viewModel;
        double timelineWidth = 0;
        double duration = 0;
        double sidePadding = 0;
        double contentOffsetX = 0;
        bool shouldAutoScroll = false;
        std::function<void(double offset)> onAutoScroll;
        double playheadTop = 0;
        double playheadHeight = 0;
        bool isHovering = false;
        double displayScale = 1;
    };
    struct Environment {
        const Clock* clock = nullptr;
        std::function<std::unique_ptr<DisplayTickSource>(FrameRateRange, DisplayTickSource::Tick)> makeDisplayLink;
        // The refresh rate of the screen the view shows on.
        std::function<double(const QWidget&)> screenRefreshRate;
        std::function<bool()> reducesMotion;

        // Frame tickers on the clock, Qt's screens and the application's motion preference.
        static Environment live(const Clock&);
    };

    // The strip's half width: the line's centre lies this far right of the strip's left edge.
    static constexpr double halfWidth = 14;

    SmoothTimelinePlayheadView(Environment, QWidget* parent);
    ~SmoothTimelinePlayheadView() override;

    void apply(Inputs);

    // The frame link.
    bool hasDisplayLink() const { return m_displayLink != nullptr; }
    const DisplayTickSource* displayLink() const { return m_displayLink.get(); }
    void syncDisplayLinkState();
    void handleDisplayLinkTick(double targetTime);
    void updatePlayheadPosition(double hostTime);

    // What it shows, for its host and for tests.
    bool isPlayheadShown() const { return m_isShown; }
    // The line's centre in the parent's coordinates.
    double lineX() const { return x() + halfWidth; }
    int pictureRebuilds() const { return m_pictureRebuilds; }
    const QImage& picture() const { return m_picture; }
    double lastAutoScrollUpdateTime() const { return m_lastAutoScrollUpdateTime; }

    bool eventFilter(QObject*, QEvent*) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool isInWindow() const;
    void updateHostedPlayhead();
    void updateAutoScrollIfNeeded(double playheadContentX, double viewportWidth);
    double now() const;

    Environment m_environment;
    std::weak_ptr<EditorViewModel> m_viewModel;
    std::unique_ptr<DisplayTickSource> m_displayLink;
    double m_timelineWidth = 0;
    double m_duration = 0.1;
    double m_sidePadding = 0;
    double m_contentOffsetX = 0;
    bool m_shouldAutoScroll = false;
    std::function<void(double)> m_onAutoScroll;
    double m_lastAutoScrollUpdateTime = 0;
    double m_playheadTop = 0;
    double m_playheadHeight = 0;
    bool m_isHovering = false;
    double m_displayScale = 1;
    double m_hostedPlayheadHeight = -1;
    // The hover look on its way to the hover state, and the amount last drawn.
    DSMovementAnimator* m_hoverAmount = nullptr;
    double m_hoverTarget = 0;
    double m_hostedHoverAmount = -1;
    double m_hostedDisplayScale = -1;
    bool m_hostedReducesMotion = false;
    QImage m_picture;
    int m_pictureRebuilds = 0;
    bool m_isShown = false;
    QPointer<QWidget> m_watchedParent;
};

}
