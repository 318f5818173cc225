#pragma once

#include "app/ui/kit/Utilities/DisplayTickSource.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrovane {

class MainExecutor;
class PreviewPlayer;
class VideoPreviewFrameSource;

// How a video fills a view: letterboxed within it, filling it with the overflow cut off, or stretched.
enum class VideoGravity { resizeAspect, resizeAspectFill, resize };

// A player's video on a clear background, without controls. It takes the player's pictures through an
// output of its own. The output's notices only say that pictures are about to change, so they cannot
// pace playback: while the player's rate is not 0 and the view is visible it takes a new picture on
// each display tick that brings one, and while paused it repaints on the notices (seeks, flushes) alone,
// its ticker stopped. A time observer of the player tells it of starts, stops, seeks and new items.
// The player is the caller's and must outlive the view or be replaced first.
class VideoPlayerView final : public QWidget {
public:
    struct Environment {
        MainExecutor* executor = nullptr;
        std::function<std::unique_ptr<DisplayTickSource>(FrameRateRange, DisplayTickSource::Tick)> makeTicker;

        // Frame tickers on the executor's clock.
        static Environment live(MainExecutor&);
    };

    VideoPlayerView(PreviewPlayer*, VideoGravity, Environment, QWidget* parent = nullptr);
    ~VideoPlayerView() override;

    // Takes the player only when it is another object; the gravity in every case.
    void updateView(PreviewPlayer*, VideoGravity);

    PreviewPlayer* player() const { return m_player; }
    VideoGravity videoGravity() const { return m_gravity; }
    // The item time of the picture shown; none without one.
    std::optional<double> shownItemTime() const;
    bool isTicking() const { return m_ticker && !m_ticker->isPaused(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void follow();
    void handleTick(double targetTime);
    void observe(PreviewPlayer*);

    // How often the time observer reports while the player plays, in player seconds.
    static constexpr double observationInterval = 1;

    Environment m_environment;
    PreviewPlayer* m_player = nullptr;
    VideoGravity m_gravity;
    std::shared_ptr<VideoPreviewFrameSource> m_frameSource;
    std::unique_ptr<DisplayTickSource> m_ticker;
    std::uint64_t m_timeObserver = 0;
};

}
