#include "app/storage/drafts/EditDraftAutosaver.h"

#include "app/storage/drafts/EditDraftAutosaveSource.h"
#include "app/storage/drafts/EditDraftStillEncoder.h"
#include "app/storage/drafts/EditDraftTimer.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/json/EnumRawValues.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

namespace kestrovane {

namespace {

constexpr double busyRetryDelay = 3.0;
constexpr double firstTooLargeDelay = 60.0;
constexpr double longestTooLargeDelay = 3600.0;

const Log& logger()
{
    static const Log log("EditDraft");
    return log;
}

Iso8601::Instant adding(Iso8601::Instant instant, double seconds)
{
    return instant + std::chrono::microseconds(static_cast<std::int64_t>(std::llround(seconds * 1e6)));
}

double secondsBetween(Iso8601::Instant from, Iso8601::Instant to)
{
    return std::chrono::duration<double>(to - from).count();
}

// 60 s, doubling with every further too-large draft, at most an hour.
double tooLargeDelay(std::int64_t attemptsBefore)
{
    if (attemptsBefore >= 6)
        return longestTooLargeDelay;
    return std::min(firstTooLargeDelay * static_cast<double>(std::int64_t { 1 } << std::max<std::int64_t>(attemptsBefore, 0)), longestTooLargeDelay);
}

// A lock-guarded copy of the draft ids in the live list, readable from the background thread that
// prunes: an editor attached after a write request was built must still keep its draft.
std::mutex& protectedDraftsLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_set<Uuid>& protectedDrafts()
{
    static std::unordered_set<Uuid> drafts;
    return drafts;
}

// Every entry counts, also one whose autosaver is gone: its window has not closed yet.
template<typename Live>
void copyLiveDraftsWhileLocked(const Live& entries)
{
    protectedDrafts().clear();
    for (const auto& [session, listed] : entries)
        protectedDrafts().insert(listed.draftID);
}

void removeUnlessLive(const Uuid& draftID, const std::function<void()>& removal)
{
    // Held across the removal, so an editor that attaches meanwhile waits for it to end.
    std::lock_guard guard(protectedDraftsLock());
    if (!protectedDrafts().contains(draftID))
        removal();
}

}

EditDraftAutosaver::Threads EditDraftAutosaver::Threads::live()
{
    return { &MainExecutor::shared(), [](std::function<void()> task) { WorkerPool::shared().submit(std::move(task)); } };
}

std::shared_ptr<EditDraftAutosaver> EditDraftAutosaver::create(Environment environment, Threads threads)
{
    return std::shared_ptr<EditDraftAutosaver>(new EditDraftAutosaver(std::move(environment), std::move(threads)));
}

EditDraftAutosaver::EditDraftAutosaver(Environment environment, Threads threads)
    : m_environment(std::move(environment))
    , m_threads(std::move(threads))
    , m_draftID(Uuid::random())
{
}

EditDraftAutosaver::~EditDraftAutosaver()
{
    m_timerBox.cancel();
}

bool EditDraftAutosaver::isInert() const
{
    return !m_environment.makeStore;
}

// The live list.

std::unordered_map<Uuid, EditDraftAutosaver::LiveEntry>& EditDraftAutosaver::live()
{
    static std::unordered_map<Uuid, LiveEntry> entries;
    return entries;
}

void EditDraftAutosaver::setLiveEntry(const Uuid& sessionID, LiveEntry entry)
{
    std::lock_guard guard(protectedDraftsLock());
    live()[sessionID] = std::move(entry);
    copyLiveDraftsWhileLocked(live());
}

std::optional<EditDraftAutosaver::LiveEntry> EditDraftAutosaver::takeLiveEntry(const Uuid& sessionID)
{
    std::lock_guard guard(protectedDraftsLock());
    auto found = live().find(sessionID);
    if (found == live().end())
        return std::nullopt;
    LiveEntry entry = std::move(found->second);
    live().erase(found);
    copyLiveDraftsWhileLocked(live());
    return entry;
}

std::unordered_set<Uuid> EditDraftAutosaver::liveDraftIDs()
{
    std::unordered_set<Uuid> drafts;
    for (const auto& [session, entry] : live()) {
        if (!entry.autosaver.expired())
            drafts.insert(entry.draftID);
    }
    return drafts;
}

// The editor's hooks.

void EditDraftAutosaver::attach(std::weak_ptr<EditDraftAutosaveSource> source)
{
    m_source = std::move(source);
    auto editor = m_source.lock();
    m_sessionID = editor ? std::optional(editor->editDraftSessionID()) : std::nullopt;
    if (isInert() || !m_sessionID)
        return;
    setLiveEntry(*m_sessionID, { weak_from_this(), m_draftID });
}

void EditDraftAutosaver::noteChange()
{
    if (isInert() || m_isDiscarded || m_isKeptForRelaunch)
        return;
    m_schedule.noteChange(m_environment.now());
    armTimer();
}

void EditDraftAutosaver::replaceOrigin(EditDraftEnvelope::Origin origin)
{
    m_origin = std::move(origin);
    if (m_originRevision == std::numeric_limits<std::int64_t>::max())
        std::terminate();
    ++m_originRevision; // a background upgrade started before this no longer applies
}

void EditDraftAutosaver::noteOpened(const std::optional<ProjectDocument::OpenedVersion>& opened)
{
    if (!opened)
        return;
    replaceOrigin(EditDraftEnvelope::Origin::make(opened->fileURL, std::nullopt));
    if (isInert())
        return;
    std::int64_t revision = m_originRevision;
    std::weak_ptr<EditDraftAutosaver> weak = weak_from_this();
    MainExecutor* main = m_threads.main;
    m_threads.background([weak, main, revision, opened = *opened, openedBundleVersion = m_environment.openedBundleVersion] {
        auto snapshot = openedBundleVersion(opened.fileURL, opened.stamp);
        main->post([weak, revision, fileURL = opened.fileURL, snapshot] {
            auto self = weak.lock();
            if (!self || self->m_originRevision != revision || !snapshot)
                return;
            self->m_origin = EditDraftEnvelope::Origin::make(fileURL, snapshot);
        });
    });
}

void EditDraftAutosaver::noteSaved(const Url& fileURL, const std::optional<Snapshot>& destination, std::uint64_t savedGeneration,
    std::uint64_t currentGeneration)
{
    replaceOrigin(EditDraftEnvelope::Origin::make(fileURL, destination));
    m_gate->supersede(savedGeneration);
    if (isInert() || m_isDiscarded)
        return;
    m_retryNotBefore.reset();
    if (currentGeneration != savedGeneration) {
        noteChange(); // edits came in during the save: a draft of the newer state follows
        return;
    }
    m_schedule = {};
    m_timerBox.cancel();
    removeDraft();
}

void EditDraftAutosaver::noteRestored(const EditDraftEnvelope& adopting)
{
    m_draftID = adopting.draftID;
    auto paths = adopting.temporaryRecordingPaths();
    m_writtenTemporaryRecordingPaths = { paths.begin(), paths.end() };
    if (!m_sessionID || isInert() || m_isDiscarded)
        return;
    setLiveEntry(*m_sessionID, { weak_from_this(), m_draftID });
}

void EditDraftAutosaver::discard()
{
    if (m_isDiscarded)
        return;
    m_isDiscarded = true;
    m_timerBox.cancel();
    m_schedule = {};
    m_gate->close();
    if (!isInert())
        removeDraft();
    if (m_sessionID)
        takeLiveEntry(*m_sessionID);
}

// The write runs on after this autosaver is gone: it holds a copy of everything it needs, and the
// gate stays open because nothing supersedes it.
void EditDraftAutosaver::keepForRelaunch()
{
    if (m_isDiscarded || m_isKeptForRelaunch)
        return;
    m_isKeptForRelaunch = true;
    m_timerBox.cancel();
    auto editor = m_source.lock();
    if (!isInert() && editor && m_sessionID && editor->editDraftHasUnsavedEdits() && !m_isWriting && m_environment.isRecoveryStorageReady())
        startWrite(m_environment.now(), *editor);
    m_schedule = {};
    if (m_sessionID)
        takeLiveEntry(*m_sessionID);
}

void EditDraftAutosaver::discard(const Uuid& sessionID, const Environment& environment)
{
    auto entry = takeLiveEntry(sessionID);
    if (!entry)
        return;
    if (auto autosaver = entry->autosaver.lock()) {
        autosaver->discard();
        return;
    }
    // Nothing is left to remove it later; a draft left while storage is not ready is offered at the
    // next launch.
    if (!environment.isRecoveryStorageReady())
        return;
    try {
        environment.makeStore().remove(entry->draftID);
    } catch (const std::exception& error) {
        logger().error("Could not remove a closed editor's draft", { privateField("error", error.what()) });
    }
}

// Timing.

void EditDraftAutosaver::armTimer()
{
    auto due = m_schedule.deadline();
    if (!due)
        return;
    auto target = m_retryNotBefore && *m_retryNotBefore >= *due ? *m_retryNotBefore : *due;
    // Only ever moved earlier: a stream of edits keeps the one armed timer, and timerFired arms
    // again for the later target when it fires early.
    if (auto fireAt = m_timerBox.fireAt(); fireAt && *fireAt <= target)
        return;
    m_timerBox.cancel();
    double delay = secondsBetween(m_environment.now(), target);
    if (std::isnan(delay) || delay < 0)
        delay = 0;
    std::weak_ptr<EditDraftAutosaver> weak = weak_from_this();
    auto timer = m_environment.schedule(delay, [weak] {
        if (auto self = weak.lock())
            self->timerFired();
    });
    m_timerBox.arm(std::move(timer), target);
}

void EditDraftAutosaver::timerFired()
{
    m_timerBox.clearAfterFiring();
    auto editor = m_source.lock();
    if (m_isDiscarded || m_isKeptForRelaunch || !editor || !m_sessionID)
        return;
    auto now = m_environment.now();
    if ((m_retryNotBefore && now < *m_retryNotBefore) || !m_schedule.isDue(now)) {
        armTimer();
        return;
    }
    bool hasUnsavedEdits = editor->editDraftHasUnsavedEdits();
    std::int64_t saves = editor->editDraftProjectSaveActivityCount();
    bool storageReady = m_environment.isRecoveryStorageReady();
    if (isInert() || !hasUnsavedEdits) {
        m_schedule = {}; // a draft already on disk stays
        return;
    }
    if (saves > 0 || !storageReady) {
        m_retryNotBefore = adding(now, busyRetryDelay);
        armTimer();
        return;
    }
    if (m_isWriting)
        return; // the running write arms the timer again when it ends
    startWrite(now, *editor);
}

// Writing.

const EditDraftStore& EditDraftAutosaver::store()
{
    if (!m_store)
        m_store = m_environment.makeStore();
    return *m_store;
}

std::vector<EditDraftEnvelope::Media> EditDraftAutosaver::mediaOf(const ProjectDocument& document) const
{
    std::vector<EditDraftEnvelope::Media> media;
    for (const auto& reference : document.project.mediaReferences(true)) {
        media.push_back({ std::string(rawValue(reference.role)), reference.url.standardizedPath(),
            m_environment.isTemporaryRecording(reference.url) });
    }
    return media;
}

void EditDraftAutosaver::startWrite(Iso8601::Instant now, const EditDraftAutosaveSource& editor)
{
    m_retryNotBefore.reset();
    m_schedule = {}; // edits made during the write start a schedule of their own
    std::uint64_t generation = editor.editDraftDirtyGeneration();
    auto still = editor.editDraftEditedStill();
    std::optional<QImage> stillToEncode;
    std::optional<std::string> screenshotImageName;
    // The very same image object: the PNG already in the draft folder stays in use.
    if (still && m_keptStill && still->cacheKey() == m_keptStill->image.cacheKey())
        screenshotImageName = m_keptStill->name;
    else
        stillToEncode = still;
    auto document = editor.captureDocumentSnapshot();
    auto media = mediaOf(document);
    EditDraftEnvelope envelope {
        EditDraftEnvelope::currentSchemaVersion,
        m_draftID,
        *m_sessionID,
        now,
        EditDraftEnvelope::currentAppVersion(),
        EditDraftEnvelope::currentBuild(),
        std::move(document),
        m_origin,
        std::move(media),
        std::move(screenshotImageName),
    };
    auto protectedIDs = liveDraftIDs();
    protectedIDs.insert(m_draftID);
    WriteRequest request { std::move(envelope), std::move(stillToEncode), generation, store(), m_gate, !m_hasPruned,
        std::move(protectedIDs), m_environment.now };

    m_isWriting = true;
    std::weak_ptr<EditDraftAutosaver> weak = weak_from_this();
    MainExecutor* main = m_threads.main;
    m_threads.background([weak, main, request = std::move(request), still = std::move(still)] {
        auto outcome = perform(request);
        main->post([weak, outcome = std::move(outcome), still] {
            if (auto self = weak.lock())
                self->finishWrite(outcome, still);
        });
    });
}

EditDraftAutosaver::WriteOutcome EditDraftAutosaver::perform(const WriteRequest& request)
{
    std::optional<EditDraftStore::WriteResult> result;
    try {
        std::optional<std::string> png;
        if (request.stillToEncode)
            png = EditDraftStillEncoder::pngData(*request.stillToEncode);
        auto encoded = request.store.encode(request.envelope, std::move(png));
        result = request.gate->commitIfCurrent(request.generation, [&] { return request.store.commit(encoded); });
    } catch (const EditDraftStore::StoreError& error) {
        if (error.kind() == EditDraftStore::StoreError::Kind::draftTooLarge)
            return TooLarge { error.byteCount().value_or(0) };
        return Failed { error.message() };
    } catch (const Error& error) {
        return Failed { error.message() };
    } catch (const std::exception& error) {
        return Failed { error.what() };
    }
    if (!result)
        return Superseded {};
    if (request.prunesFolder) {
        try {
            request.store.prune(request.now(), request.liveDraftIDs, removeUnlessLive);
        } catch (const std::exception& error) {
            // Pruning is housekeeping: the draft stands, and the next autosaver's first write tries again.
            logger().error("Could not prune edit drafts", { privateField("error", error.what()) });
        }
    }
    return Written { *result, request.envelope.temporaryRecordingPaths() };
}

void EditDraftAutosaver::finishWrite(const WriteOutcome& outcome, const std::optional<QImage>& still)
{
    m_isWriting = false;
    if (auto tooLarge = std::get_if<TooLarge>(&outcome)) {
        double delay = tooLargeDelay(m_tooLargeAttempts);
        if (m_tooLargeAttempts == std::numeric_limits<std::int64_t>::max())
            std::terminate();
        ++m_tooLargeAttempts;
        logger().notice("Skipped an edit draft of " + std::to_string(tooLarge->byteCount) + " bytes, above the size limit; next try in "
            + std::to_string(static_cast<long>(delay)) + " s");
        m_retryNotBefore = adding(m_environment.now(), delay);
    } else if (auto failed = std::get_if<Failed>(&outcome)) {
        logger().error("Could not write an edit draft", { privateField("error", failed->message) });
        // The kept still may be the reason (its file gone with its folder): encode it again next time.
        m_keptStill.reset();
    } else if (auto written = std::get_if<Written>(&outcome)) {
        m_hasPruned = true;
        if (still && written->result.screenshotImageName)
            m_keptStill = KeptStill { *still, *written->result.screenshotImageName };
        else
            m_keptStill.reset();
        std::unordered_set<std::string> newPaths(written->temporaryRecordingPaths.begin(), written->temporaryRecordingPaths.end());
        std::vector<std::string> released;
        for (const auto& path : m_writtenTemporaryRecordingPaths) {
            if (!newPaths.contains(path))
                released.push_back(path);
        }
        m_writtenTemporaryRecordingPaths = std::move(newPaths);
        if (!released.empty()) {
            std::sort(released.begin(), released.end());
            m_environment.releaseTemporaryRecordings(std::move(released));
        }
        m_tooLargeAttempts = 0;
    }
    if (!m_isDiscarded && !m_isKeptForRelaunch)
        armTimer(); // writes the edits that arrived during the write
}

void EditDraftAutosaver::removeDraft()
{
    if (!m_sessionID)
        return;
    m_writtenTemporaryRecordingPaths.clear();
    m_keptStill.reset();
    try {
        const auto& drafts = store();
        m_gate->withLock([&] { drafts.remove(m_draftID); });
    } catch (const std::exception& error) {
        logger().error("Could not remove an edit draft", { privateField("error", error.what()) });
    }
}

}
