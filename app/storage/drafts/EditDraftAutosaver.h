#pragma once

#include "app/model/project/ProjectDocument.h"
#include "app/storage/drafts/EditDraftEnvelope.h"
#include "app/storage/drafts/EditDraftStore.h"
#include "app/storage/drafts/EditDraftTimerBox.h"
#include "app/storage/drafts/EditDraftWriteGate.h"
#include "app/storage/drafts/EditDraftWriteSchedule.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "platform/fs/Url.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace kestrovane {

class EditDraftAutosaveSource;
class EditDraftTimer;
class MainExecutor;
struct EditDraftOpenedBundleStamp;

// Keeps the unsaved state of one editor as an edit draft: a few seconds after edits settle (and no
// later than a fixed delay after the first unwritten one) it writes the editor's whole document into
// the draft store, so that a crash loses at most a few seconds of work. It removes the draft once
// the work is saved or the editor is discarded, records where the opened package lives, keeps the
// still of a screenshot project without encoding an unchanged one twice, hands back the temporary
// recordings no written draft needs any more, and backs off when a draft is too large or storage is
// busy.
//
// Every decision runs on the main thread; encoding, file writes and pruning run on a background
// thread, and a write gate keeps a write that lost the race to a save or a discard off the disk.
// Owned through a shared pointer: its timers and tasks hold it weakly and do nothing once it is gone.
class EditDraftAutosaver : public std::enable_shared_from_this<EditDraftAutosaver> {
public:
    using Snapshot = ProjectBundleIO::SaveDestinationSnapshot;

    struct Environment {
        std::function<Iso8601::Instant()> now;
        // Runs the action on the main thread after the delay in seconds, unless cancelled.
        std::function<std::shared_ptr<EditDraftTimer>(double delay, std::function<void()> action)> schedule;
        std::function<bool()> isRecoveryStorageReady;
        // The store drafts are written to. Without one the autosaver is inert: it arms no timer,
        // writes and removes nothing, and takes no place in the live list.
        std::function<EditDraftStore()> makeStore;
        std::function<bool(const Url&)> isTemporaryRecording;
        // Lets go of recordings no draft needs any more, in the background; the caller does not wait.
        std::function<void(std::vector<std::string> paths)> releaseTemporaryRecordings;
        // The package's save-destination snapshot while it still carries the stamp; called off the
        // main thread.
        std::function<std::optional<Snapshot>(const Url& bundleURL, const EditDraftOpenedBundleStamp&)> openedBundleVersion;
    };

    // Where the autosaver's work runs: its main thread, and a runner for background work.
    struct Threads {
        MainExecutor* main = nullptr;
        std::function<void(std::function<void()>)> background;

        // The application's main executor and its utility worker pool.
        static Threads live();
    };

    struct LiveEntry {
        std::weak_ptr<EditDraftAutosaver> autosaver;
        Uuid draftID;
    };

    struct WriteRequest {
        EditDraftEnvelope envelope;
        std::optional<QImage> stillToEncode;
        std::uint64_t generation = 0;
        EditDraftStore store;
        std::shared_ptr<EditDraftWriteGate> gate;
        bool prunesFolder = false;
        std::unordered_set<Uuid> liveDraftIDs;
        std::function<Iso8601::Instant()> now;
    };

    struct Written {
        EditDraftStore::WriteResult result;
        std::vector<std::string> temporaryRecordingPaths;
    };
    struct TooLarge {
        std::int64_t byteCount = 0;
    };
    struct Failed {
        std::string message;
    };
    struct Superseded { };
    using WriteOutcome = std::variant<Written, TooLarge, Failed, Superseded>;

    static std::shared_ptr<EditDraftAutosaver> create(Environment, Threads);
    ~EditDraftAutosaver();
    EditDraftAutosaver(const EditDraftAutosaver&) = delete;
    EditDraftAutosaver& operator=(const EditDraftAutosaver&) = delete;

    // The editor's four hooks: once when it sets up its change tracking, whenever it applies a
    // document, for every edit, and after each successful save of its package.
    void attach(std::weak_ptr<EditDraftAutosaveSource>);
    void noteOpened(const std::optional<ProjectDocument::OpenedVersion>&);
    void noteChange();
    void noteSaved(const Url& fileURL, const std::optional<Snapshot>& destination, std::uint64_t savedGeneration, std::uint64_t currentGeneration);

    // The editor window store's hooks: an editor opened on a restored draft takes it over; a closed
    // window discards its editor's draft.
    void noteRestored(const EditDraftEnvelope& adopting);
    void discard();
    // A window closed without its user's say while edits were unsaved: writes the editor's current
    // state now (unless a write is already running), stops, and leaves the draft out of the live
    // list, so that the next launch offers it as after a crash.
    void keepForRelaunch();
    // When the session's autosaver is gone, removes its draft through the environment's store once
    // recovery storage is ready.
    static void discard(const Uuid& sessionID, const Environment&);

    // The drafts of the autosavers alive in this process, left out of the launch offer and of pruning.
    static std::unordered_set<Uuid> liveDraftIDs();

    // Runs on a background thread; touches nothing but the request.
    static WriteOutcome perform(const WriteRequest&);

    // Read-only views for the editor and for tests.
    const Uuid& draftID() const { return m_draftID; }
    const std::optional<Uuid>& sessionID() const { return m_sessionID; }
    const std::optional<EditDraftEnvelope::Origin>& origin() const { return m_origin; }
    const EditDraftWriteSchedule& schedule() const { return m_schedule; }
    std::optional<Iso8601::Instant> timerFireAt() const { return m_timerBox.fireAt(); }
    std::optional<Iso8601::Instant> retryNotBefore() const { return m_retryNotBefore; }
    bool isWriting() const { return m_isWriting; }
    bool isDiscarded() const { return m_isDiscarded; }
    bool isKeptForRelaunch() const { return m_isKeptForRelaunch; }
    bool isInert() const;

private:
    EditDraftAutosaver(Environment, Threads);

    void armTimer();
    void timerFired();
    void startWrite(Iso8601::Instant now, const EditDraftAutosaveSource&);
    void finishWrite(const WriteOutcome&, const std::optional<QImage>& still);
    void removeDraft();
    void replaceOrigin(EditDraftEnvelope::Origin);
    const EditDraftStore& store();
    std::vector<EditDraftEnvelope::Media> mediaOf(const ProjectDocument&) const;

    static std::unordered_map<Uuid, LiveEntry>& live();
    static void setLiveEntry(const Uuid& sessionID, LiveEntry);
    static std::optional<LiveEntry> takeLiveEntry(const Uuid& sessionID);

    Environment m_environment;
    Threads m_threads;
    std::weak_ptr<EditDraftAutosaveSource> m_source;
    std::optional<Uuid> m_sessionID;
    Uuid m_draftID;
    std::optional<EditDraftStore> m_store;
    std::shared_ptr<EditDraftWriteGate> m_gate = std::make_shared<EditDraftWriteGate>();
    EditDraftTimerBox m_timerBox;
    EditDraftWriteSchedule m_schedule;
    std::optional<EditDraftEnvelope::Origin> m_origin;
    std::int64_t m_originRevision = 0;
    bool m_isWriting = false;
    struct KeptStill {
        QImage image;
        std::string name;
    };
    std::optional<KeptStill> m_keptStill;
    std::unordered_set<std::string> m_writtenTemporaryRecordingPaths;
    bool m_hasPruned = false;
    std::optional<Iso8601::Instant> m_retryNotBefore;
    std::int64_t m_tooLargeAttempts = 0;
    bool m_isDiscarded = false;
    bool m_isKeptForRelaunch = false;
};

}
