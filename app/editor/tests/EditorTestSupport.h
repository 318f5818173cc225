#pragma once

#include "app/editor/EditorViewModelServices.h"
#include "platform/playback/PreviewPlayer.h"
#include "platform/playback/PreviewPlayerLooper.h"
#include "platform/playback/PreviewPlayerQueue.h"
#include "app/model/tests/ProjectTestSupport.h"
#include "app/storage/drafts/EditDraftAutosaver.h"
#include "app/storage/tests/TemporaryPreferences.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <cmath>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane::test {

// The player at the edge of the machine: it keeps what the editor asked of it. Its queue holds one
// item from the start and its seeks land at once; its items never load.
class RecordingPreviewPlayer final : public PreviewPlayer {
public:
    RecordingPreviewPlayer() { m_queue.insert(std::make_shared<PreviewPlayerItem>(PreviewPlayerItem::SourceFile { "recording.mov", {} }), nullptr); }

    float volume() const override { return m_volume; }
    void setVolume(float volume) override { m_volume = volume; }
    float rate() const override { return m_rate; }
    void setRate(float rate) override { m_rate = rate; }
    TimeControlStatus timeControlStatus() const override { return m_rate > 0 ? TimeControlStatus::playing : TimeControlStatus::paused; }
    void play() override { m_rate = 1; }
    void pause() override { m_rate = 0; }
    void seek(double time, double, double, SeekCompletion completion = {}) override
    {
        m_time = time;
        if (completion)
            completion(true);
    }
    void cancelPendingSeeks() override { }
    double currentTime() const override { return hasItem() ? m_time : std::nan(""); }
    const PreviewPlayerQueue& queue() const override { return m_queue; }
    PreviewPlayerQueue& queue() override { return m_queue; }
    bool hasItem() const override { return m_queue.currentItem() != nullptr; }
    bool insert(Item item, const Item& after) override { return m_queue.insert(std::move(item), after); }
    void removeAllItems() override
    {
        m_queue.removeAll();
        ++removals;
    }
    std::unique_ptr<PreviewPlayerLooper> makeLooper(const PreviewPlayerItem& templateItem) override
    {
        return std::make_unique<PreviewPlayerLooper>(m_queue, templateItem);
    }
    // Its time never moves, so time observers are kept and never told.
    Token addPeriodicTimeObserver(double, std::function<void(double)>) override { return ++m_lastToken; }
    Token addBoundaryTimeObserver(std::vector<double>, std::function<void()>) override { return ++m_lastToken; }
    void removeTimeObserver(Token) override { }
    Token observeStatus(const Item& item, StatusObserver observer) override
    {
        observer(item->status());
        return ++m_lastToken;
    }
    void removeStatusObserver(Token) override { }
    Token observePlayedToEnd(EndObserver) override { return ++m_lastToken; }
    void removePlayedToEndObserver(Token) override { }
    std::optional<MediaError> error(const Item&) const override { return std::nullopt; }

    int removals = 0;

private:
    PreviewPlayerQueue m_queue;
    float m_volume = 1;
    float m_rate = 0;
    double m_time = 0;
    Token m_lastToken = 0;
};

// A background suggester that keeps each request until the test answers it.
struct ScriptedSuggestions {
    struct Request {
        QImage image;
        int count;
        std::function<void(BackgroundSuggestions)> completion;
    };
    std::vector<Request> requests;

    BackgroundSuggesting service()
    {
        return [this](QImage image, int count, std::function<void(BackgroundSuggestions)> completion) {
            requests.push_back({ std::move(image), count, std::move(completion) });
        };
    }

    static BackgroundSuggestions answer()
    {
        return { .solid = { RGBAColor { 0.1, 0.2, 0.3, 1 } },
            .gradients = { { RGBAColor { 0.4, 0.5, 0.6, 1 }, RGBAColor { 0.7, 0.8, 0.9, 1 } } },
            .meshGradients = {} };
    }
};

// One editor's surroundings: preferences in a temporary suite, a main executor on a manual clock that
// the test turns, a recording player, and an inert draft autosaver.
struct EditorSurroundings {
    TemporaryPreferences preferences;
    ManualClock clock;
    MainExecutor executor { clock };
    std::shared_ptr<RecordingPreviewPlayer> player = std::make_shared<RecordingPreviewPlayer>();
    // Work sent off the main thread, run when the test says so.
    std::vector<std::function<void()>> backgroundWork;

    void runBackgroundWork()
    {
        auto work = std::move(backgroundWork);
        backgroundWork.clear();
        for (auto& item : work)
            item();
    }

    EditorViewModel::Services services()
    {
        EditorViewModel::Services services;
        services.userDefaults = preferences.defaults;
        services.mainExecutor = &executor;
        services.makePlayer = [this] { return player; };
        services.makeDraftAutosaver = [this] {
            return EditDraftAutosaver::create({}, { &executor, [](std::function<void()> work) { work(); } });
        };
        services.runInBackground = [this](std::function<void()> work) { backgroundWork.push_back(std::move(work)); };
        return services;
    }

    std::shared_ptr<EditorViewModel> open(Project project, bool useSavedPreferences = true, bool bootstrapMedia = false,
        std::optional<Uuid> editorSessionID = std::nullopt)
    {
        return EditorViewModel::make(std::move(project), saveQueueID, editorSessionID, false, bootstrapMedia,
            useSavedPreferences, services());
    }

    std::shared_ptr<EditorViewModel> open() { return open(makeProject(*preferences.defaults)); }

    // Opened, and past the turn of the main loop after which its changes count as edits.
    std::shared_ptr<EditorViewModel> openSettled(Project project)
    {
        auto editor = open(std::move(project));
        executor.runUntilIdle();
        return editor;
    }
    std::shared_ptr<EditorViewModel> openSettled() { return openSettled(makeProject(*preferences.defaults)); }

    // Lets the coalesced undo timers of the latest burst run out.
    void settleSnapshotUndo()
    {
        clock.advance(0.36);
        executor.runUntilIdle();
    }

    Uuid saveQueueID = Uuid::random();
};

// A project of the media kind holding the annotations; without clips a video has no time to place
// an annotation in.
inline Project annotatedProject(const DefaultsReading& preferences, MediaKind mediaKind, std::vector<Annotation> annotations = {},
    bool withClips = true)
{
    Project project = makeProject(preferences);
    project.mediaKind = mediaKind;
    project.annotations = std::move(annotations);
    if (!withClips)
        project.clips.clear();
    return project;
}

// A project of the media kind with the stored video crop.
inline Project projectWithVideoCrop(EditorSurroundings& surroundings, MediaKind mediaKind, std::optional<CodableRect> crop = std::nullopt)
{
    Project project = makeProject(*surroundings.preferences.defaults);
    project.mediaKind = mediaKind;
    project.videoCropRect = crop;
    return project;
}

// Undoes every step there is; answers how many there were.
inline int undoAllSteps(EditorViewModel& editor)
{
    int steps = 0;
    while (editor.undoManager().canUndo() && editor.performUndo())
        ++steps;
    return steps;
}

inline void expectNearRect(const Rect& actual, const Rect& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

inline Clip clipOver(double sourceStart, double sourceEnd, double speed = 1)
{
    return { .id = Uuid::random(), .sourceStart = sourceStart, .sourceEnd = sourceEnd, .availableStart = sourceStart,
        .availableEnd = sourceEnd, .speedMultiplier = speed };
}

}
