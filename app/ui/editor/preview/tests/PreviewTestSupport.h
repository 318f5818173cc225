#pragma once

#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/ui/editor/preview/VideoPreviewFrameScheduler.h"
#include "app/ui/kit/Utilities/DisplayTickSource.h"
#include "platform/playback/PreviewQueuePlayer.h"
#include "platform/playback/tests/IndexClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace kestrovane::test {

// A widgets application for each preview test; what it posted to itself is done before it goes.
struct PreviewApplication {
    int argc = 1;
    char name[32] = "kv_ui_editor_preview_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };

    ~PreviewApplication() { settleEvents(); }

    static void settleEvents()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
};

// Display links whose ticks the test delivers at the target times it chooses.
class ManualDisplayLinks {
public:
    class Link final : public DisplayTickSource {
    public:
        Link(ManualDisplayLinks& owner, FrameRateRange range, Tick tick)
            : m_owner(owner)
            , m_range(range)
            , m_tick(std::move(tick))
        {
            m_owner.m_links.push_back(this);
        }
        ~Link() override { std::erase(m_owner.m_links, this); }

        FrameRateRange preferredFrameRateRange() const override { return m_range; }
        bool isPaused() const override { return m_paused; }
        void setPaused(bool paused) override
        {
            m_paused = paused;
            ++m_pauseChanges;
        }
        int pauseChanges() const { return m_pauseChanges; }
        void deliver(double targetTime) const
        {
            const Tick tick = m_tick;
            tick(targetTime);
        }

    private:
        ManualDisplayLinks& m_owner;
        FrameRateRange m_range;
        Tick m_tick;
        bool m_paused = true;
        int m_pauseChanges = 0;
    };

    std::function<std::unique_ptr<DisplayTickSource>(FrameRateRange, DisplayTickSource::Tick)> factory()
    {
        return [this](FrameRateRange range, DisplayTickSource::Tick tick) -> std::unique_ptr<DisplayTickSource> {
            ++made;
            return std::make_unique<Link>(*this, range, std::move(tick));
        };
    }

    // Ticks every running link.
    void tick(double targetTime) const
    {
        const auto links = m_links;
        for (const Link* link : links)
            if (std::ranges::find(m_links, link) != m_links.end() && !link->isPaused())
                link->deliver(targetTime);
    }

    const std::vector<Link*>& links() const { return m_links; }
    int made = 0;

private:
    std::vector<Link*> m_links;
};

// A scheduler environment of real windows, a manual clock's executor and manual display links.
inline VideoPreviewFrameScheduler::Environment manualSchedulerEnvironment(MainExecutor& executor, ManualDisplayLinks& links)
{
    auto environment = VideoPreviewFrameScheduler::Environment::live(executor);
    environment.makeDisplayLink = links.factory();
    return environment;
}

// The real preview player, silent, on the surroundings' manual clock, with an index clip in a
// temporary folder: twenty frames of a tenth of a second, each telling its index.
struct PlayerRig {
    EditorSurroundings surroundings;
    TemporaryDirectory folder;
    std::shared_ptr<PreviewQueuePlayer> player = std::make_shared<PreviewQueuePlayer>(surroundings.executor, surroundings.clock);

    PlayerRig() { writeIndexClip(folder / "clip.mov"); }

    std::shared_ptr<PreviewPlayerItem> item(AffineTransform orientation = {}) const
    {
        return std::make_shared<PreviewPlayerItem>(PreviewPlayerItem::SourceFile { (folder / "clip.mov").string(), orientation });
    }

    // Runs the executor, the player's look at its clock and Qt's events until the condition holds, for
    // up to twenty real seconds: the player decodes on threads of its own.
    bool waitFor(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            surroundings.executor.runUntilIdle();
            player->tick();
            surroundings.executor.runUntilIdle();
            QCoreApplication::processEvents();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::shared_ptr<PreviewPlayerItem> insertReadyItem(AffineTransform orientation = {})
    {
        auto ready = item(orientation);
        player->insert(ready, nullptr);
        EXPECT_TRUE(waitFor([&] { return ready->status() == PreviewPlayerItem::Status::readyToPlay; }));
        return ready;
    }

    // Moves the clock on in display refreshes, each once the player has its pictures.
    void playOn(double seconds, const std::function<void(double hostTime)>& atEachRefresh = {})
    {
        for (double moved = 0; moved < seconds - 1e-9; moved += 1.0 / 60) {
            surroundings.clock.advance(std::min(1.0 / 60, seconds - moved));
            EXPECT_TRUE(waitFor([&] { return player->timeControlStatus() != PreviewQueuePlayer::TimeControlStatus::waitingToPlay; }));
            if (atEachRefresh)
                atEachRefresh(surroundings.clock.continuousNow());
        }
    }

    // Seeks exactly and waits for the seek to end.
    void seek(double time)
    {
        bool done = false;
        player->seek(time, 0, 0, [&](bool) { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
    }
};

// A clip of the source range laid in the composition from the time given.
inline Clip compositionClip(double sourceStart, double sourceEnd, double compositionStart = 0)
{
    Clip clip = clipOver(sourceStart, sourceEnd);
    clip.startTime = compositionStart;
    clip.endTime = compositionStart + sourceEnd - sourceStart;
    return clip;
}

// A video editor over the index clip, played by the rig's real player.
struct PreviewEditorRig : PlayerRig {
    std::shared_ptr<EditorViewModel> editor;

    explicit PreviewEditorRig(std::vector<Clip> clips = { compositionClip(0, 2) })
    {
        auto services = surroundings.services();
        services.makePlayer = [this] { return player; };
        Project project = makeProject(*surroundings.preferences.defaults);
        project.mediaKind = MediaKind::video;
        project.clips = std::move(clips);
        editor = EditorViewModel::make(std::move(project), surroundings.saveQueueID, std::nullopt, false, false, false, services);
    }

    // Installs the item as the editor does, looped over the clip.
    void install() { editor->playback().installLoopingPlaybackItem(item(), MediaTime::makeWithSeconds(2, 600)); }
};

// The index of the index-clip frame a picture shows.
inline int frameIndex(const QImage& picture)
{
    return static_cast<int>(std::lround(QColor(picture.pixel(3, 3)).green() / 10.0)) - 1;
}

}
