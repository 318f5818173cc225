#pragma once

#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/playback/PreviewPlayerLooper.h"
#include "platform/log/Log.h"
#include "platform/playback/PreviewQueuePlayer.h"
#include "tests/support/TemporaryDirectory.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace kestrovane::test {

// The real preview player, with what the editor asked of its seeks kept on the side.
class SeekRecordingPlayer final : public PreviewPlayer {
public:
    struct Seek {
        double time;
        double toleranceBefore;
        double toleranceAfter;
    };

    SeekRecordingPlayer(MainExecutor& executor, const Clock& clock)
        : engine(executor, clock)
    {
    }

    float volume() const override { return engine.volume(); }
    void setVolume(float volume) override { engine.setVolume(volume); }
    float rate() const override { return engine.rate(); }
    void setRate(float rate) override { engine.setRate(rate); }
    TimeControlStatus timeControlStatus() const override { return engine.timeControlStatus(); }
    void play() override { engine.play(); }
    void pause() override { engine.pause(); }
    void seek(double time, double before, double after, SeekCompletion completion = {}) override
    {
        seeks.push_back({ time, before, after });
        if (auto hook = std::exchange(whenNextSeeking, nullptr))
            hook();
        engine.seek(time, before, after, [this, completion = std::move(completion)](bool finished) {
            ++completedSeeks;
            if (completion)
                completion(finished);
        });
    }
    void cancelPendingSeeks() override { engine.cancelPendingSeeks(); }
    double currentTime() const override { return engine.currentTime(); }
    const PreviewPlayerQueue& queue() const override { return engine.queue(); }
    PreviewPlayerQueue& queue() override { return engine.queue(); }
    bool hasItem() const override { return engine.hasItem(); }
    bool insert(Item item, const Item& after) override { return engine.insert(std::move(item), after); }
    void removeAllItems() override { engine.removeAllItems(); }
    std::unique_ptr<PreviewPlayerLooper> makeLooper(const PreviewPlayerItem& templateItem) override { return engine.makeLooper(templateItem); }
    Token addPeriodicTimeObserver(double interval, std::function<void(double)> observer) override
    {
        return engine.addPeriodicTimeObserver(interval, std::move(observer));
    }
    Token addBoundaryTimeObserver(std::vector<double> times, std::function<void()> observer) override
    {
        boundaryTimes.push_back(times);
        return engine.addBoundaryTimeObserver(std::move(times), std::move(observer));
    }
    void removeTimeObserver(Token token) override { engine.removeTimeObserver(token); }
    Token observeStatus(const Item& item, StatusObserver observer) override { return engine.observeStatus(item, std::move(observer)); }
    void removeStatusObserver(Token token) override { engine.removeStatusObserver(token); }
    Token observePlayedToEnd(EndObserver observer) override { return engine.observePlayedToEnd(std::move(observer)); }
    void removePlayedToEndObserver(Token token) override { engine.removePlayedToEndObserver(token); }
    std::optional<MediaError> error(const Item& item) const override { return engine.error(item); }

    PreviewQueuePlayer engine;
    std::vector<Seek> seeks;
    std::size_t completedSeeks = 0;
    // Called once, as the next seek is asked for and before it can finish.
    std::function<void()> whenNextSeeking;
    // The times of each boundary observer asked for.
    std::vector<std::vector<double>> boundaryTimes;
};

// The editor's log lines, as written.
struct EditorLogLines {
    std::mutex lock;
    std::vector<std::string> lines;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        std::scoped_lock guard(lock);
        if (record.category == "EditorViewModel")
            lines.push_back(record.message);
    } };

    std::vector<std::string> startingWith(std::string_view prefix)
    {
        std::scoped_lock guard(lock);
        std::vector<std::string> found;
        for (const auto& line : lines) {
            if (line.starts_with(prefix))
                found.push_back(line);
        }
        return found;
    }
    std::size_t count(std::string_view prefix) { return startingWith(prefix).size(); }
    void clear()
    {
        std::scoped_lock guard(lock);
        lines.clear();
    }
};

// Ten plain pictures a second for the seconds, the last one shown for a tenth of a second too.
inline void writePlainPictureClip(const std::filesystem::path& path, double seconds)
{
    writeClip(path, { .width = 16, .height = 8, .frameTimes = evenFrameTimes(seconds, 10),
        .paint = [](std::size_t index, RgbaPicture& picture) {
            const int level = static_cast<int>(index % 200) + 20;
            fillPicture(picture, level, level, level);
        },
        .lastFrameDuration = 0.1 });
}

// An editor over a generated clip (the project's source, "clip.mov") of ten plain pictures a second,
// played by the real preview player (silent) on the surroundings' manual clock. Its background work
// (probes, builds) waits for runBackground(). An item from item() is the plain file, whose time is
// the composition time of clips laid end to end from the clip's start.
struct PlaybackRig {
    static constexpr double clipSeconds = 6;

    struct Options {
        std::vector<Clip> clips = { clipOver(0, clipSeconds) };
        MediaKind mediaKind = MediaKind::video;
        // Writes the source; none leaves it missing.
        bool writesSource = true;
        const Signal<>* applicationDidResignActive = nullptr;
        std::function<void(EditorViewModel::Services&)> adjust;
    };

    EditorSurroundings surroundings;
    TemporaryDirectory folder;
    std::shared_ptr<SeekRecordingPlayer> player = std::make_shared<SeekRecordingPlayer>(surroundings.executor, surroundings.clock);
    std::shared_ptr<EditorViewModel> editor;

    explicit PlaybackRig(std::vector<Clip> clips = { clipOver(0, clipSeconds) })
        : PlaybackRig(Options { .clips = std::move(clips) })
    {
    }

    explicit PlaybackRig(Options options)
    {
        if (options.writesSource)
            writePlainPictureClip(folder / "clip.mov", clipSeconds);
        auto services = surroundings.services();
        services.makePlayer = [this] { return player; };
        services.applicationDidResignActive = options.applicationDidResignActive;
        if (options.adjust)
            options.adjust(services);
        Project project = makeProject(*surroundings.preferences.defaults);
        project.mediaKind = options.mediaKind;
        project.clips = std::move(options.clips);
        project.sourceVideoURL = Url::fileUrl((folder / "clip.mov").string());
        editor = EditorViewModel::make(std::move(project), surroundings.saveQueueID, std::nullopt, false, false, false, services);
    }

    // Runs the editor's background work, and what its results start, until none is left.
    void runBackground()
    {
        do {
            surroundings.runBackgroundWork();
            surroundings.executor.runUntilIdle();
        } while (!surroundings.backgroundWork.empty());
    }

    // Runs what is due now, then moves the clock on, running what falls due and the background work
    // it starts.
    void advance(double seconds)
    {
        runBackground();
        surroundings.clock.advance(seconds);
        runBackground();
    }

    EditorViewModel& operator*() const { return *editor; }
    EditorViewModel* operator->() const { return editor.get(); }

    std::shared_ptr<PreviewPlayerItem> item() const
    {
        return std::make_shared<PreviewPlayerItem>(PreviewPlayerItem::SourceFile { (folder / "clip.mov").string(), {} });
    }

    // Installs an item as a rebuild does (looped for the clip's length) and waits for it to be ready.
    std::shared_ptr<PreviewPlayerItem> install(std::optional<MediaTime> duration = MediaTime::makeWithSeconds(clipSeconds, 600))
    {
        editor->playback().installLoopingPlaybackItem(item(), duration);
        EXPECT_TRUE(waitFor([&] {
            const auto current = player->queue().currentItem();
            return current && current->status() == PreviewPlayerItem::Status::readyToPlay;
        }));
        return player->queue().currentItem();
    }

    // Runs the main executor and the player's look at its clock until the condition holds, for up to
    // twenty real seconds: the player decodes on threads of its own.
    bool waitFor(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            surroundings.executor.runUntilIdle();
            player->engine.tick();
            surroundings.executor.runUntilIdle();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Until every seek asked of the player has completed, and what that started has run.
    void settle()
    {
        EXPECT_TRUE(waitFor([&] { return player->completedSeeks == player->seeks.size(); }));
    }

    // Moves the clock on in display refreshes, each once the player has its pictures.
    void playOn(double seconds)
    {
        for (double moved = 0; moved < seconds - 1e-9; moved += 1.0 / 60) {
            surroundings.clock.advance(std::min(1.0 / 60, seconds - moved));
            surroundings.executor.runUntilIdle();
            EXPECT_TRUE(waitFor([&] { return player->timeControlStatus() != PreviewPlayer::TimeControlStatus::waitingToPlay; }));
        }
    }

    // The periodic observer's report of the player's time now.
    void tick() { editor->playback().updateCurrentTimeFromPlaybackObserver(player->currentTime(), editor->playback().playbackHostNow()); }

    enum class Transport { paused, starting, playing };
    Transport transport() const
    {
        if (editor->playback().playbackIntent() == PlaybackIntent::paused)
            return Transport::paused;
        return *editor->playback().isPlaying() ? Transport::playing : Transport::starting;
    }
};

}
