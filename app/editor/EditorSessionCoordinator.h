#pragma once

#include "platform/playback/PreviewPlayerItem.h"
#include "platform/signal/Connection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class EditorTaskStore;
class EditorViewModel;
class PreviewPlayer;
class PreviewPlayerItem;
struct Project;

// Binds an editor to its media for the life of its window: it starts loading the screenshot or the
// first preview of a video, keeps the player's observers (the playhead ticks, the clip edges, the
// item's status and end, the application going inactive) feeding the editor, and at the end removes
// them all, lets go of the player's items and stops the editor's background tasks. Holds the editor
// weakly: the editor owns it, by a shared pointer, and every observer holds it weakly too. Main
// thread only.
class EditorSessionCoordinator : public std::enable_shared_from_this<EditorSessionCoordinator> {
public:
    // The periodic observer's interval: 40/600 s, a fifteenth of a second.
    static constexpr double periodicObserverInterval = 40.0 / 600;

    EditorSessionCoordinator() = default;
    EditorSessionCoordinator(const EditorSessionCoordinator&) = delete;
    EditorSessionCoordinator& operator=(const EditorSessionCoordinator&) = delete;

    // Binds the editor and records when its session started (continuous seconds); a video's session
    // pauses when the application stops being active; both kinds feed the playhead from the player.
    void attach(std::weak_ptr<EditorViewModel>, double startTime);
    std::shared_ptr<EditorViewModel> editor() const { return m_editor.lock(); }
    std::optional<double> startTime() const { return m_startTime; }

    // Loads the session's media, once per session and only while the editor is there: a screenshot's
    // picture, or a video's first preview item; then the background suggestions of either.
    void bootstrapMedia(const Project&);

    // For an item just installed: the status of the player's current item (else of this one), the
    // clip edges, and this item's end.
    void configurePlaybackObservers(const std::shared_ptr<PreviewPlayerItem>&);

    // Removes every observer, lets go of the looper and the player's items, cancels every task of the
    // store and unbinds the editor.
    void tearDown(PreviewPlayer*, EditorTaskStore&);

    // The clip edges the boundary observer watches: the end of every clip but the last, where it is
    // finite and above 0.
    std::vector<double> clipBoundaryTimes() const;

private:
    using Token = std::uint64_t;

    // Runs the step on the next turn with the coordinator and its editor, when both are still there.
    void onMain(std::function<void(EditorSessionCoordinator&, EditorViewModel&)>);
    void setupTimeObserver(PreviewPlayer*);
    void setupApplicationResignActiveObserver();
    void setupPlayerStatusObserver(const std::shared_ptr<PreviewPlayerItem>&);
    void setupClipBoundaryObserver(PreviewPlayer*);
    void setupPlaybackEndObserver(const std::shared_ptr<PreviewPlayerItem>&);
    void handleStatus(EditorViewModel&, const std::shared_ptr<PreviewPlayerItem>&);
    void handlePlaybackDidReachEnd(EditorViewModel&, const std::shared_ptr<PreviewPlayerItem>& ended);

    // The picture is loaded, trimmed and its window surface found off the main thread; it replaces the
    // shown one only while the user has not edited meanwhile.
    void bootstrapScreenshot(const Project&);
    // On the next turn: probes the source, builds and installs the first preview item, then suggests.
    void bootstrapInitialVideoPreview(const Project&);

    bool m_hasBootstrappedMedia = false;
    std::weak_ptr<EditorViewModel> m_editor;
    std::optional<double> m_startTime;
    std::optional<Token> m_timeObserver;
    std::optional<Token> m_boundaryTimeObserver;
    std::optional<Token> m_playerStatusObserver;
    // The item and status last handled: notices queued before their step runs all read the status the
    // item has then, and one status of an item is handled once (a failure counted twice would end the
    // asset retry early).
    std::weak_ptr<PreviewPlayerItem> m_handledItem;
    std::optional<PreviewPlayerItem::Status> m_handledStatus;
    std::optional<Token> m_playbackEndObserver;
    std::optional<Connection> m_applicationResignActiveObserver;
};

}
