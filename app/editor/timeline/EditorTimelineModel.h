#pragma once

#include "app/editor/timeline/ClipsSnapshot.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class EditorCore;
struct Clip;
struct Project;

// An editor's clips on its timeline: which clip is selected and the speed shown for it, split mode,
// trims, splits, deletes and speed changes, and the fitting of the clips to the media's real length.
// Each edit is one undo step that puts back the clips together with the playhead and the selections
// around them. Main thread only, owned by its editor.
class EditorTimelineModel {
public:
    // What the timeline needs of the rest of its editor.
    class Host {
    public:
        // The playhead, in composition seconds.
        virtual double currentTime() const = 0;
        virtual void setCurrentTime(double) = 0;
        // Where the preview is at the host time: while playback runs the display clock's or the player's
        // time, else the playhead.
        virtual double currentPlaybackCompositionTime(double hostTime) const = 0;
        // While playback runs, moves the playhead to where the preview is now.
        virtual void commitLivePlaybackPosition() = 0;
        // A clip's speed changed at the host time: the display clock and a playing player follow.
        virtual void clipSpeedDidChange(double hostTime) = 0;
        // The clip selection changed; a chip selection of annotations gives way to it.
        virtual void clipSelectionDidChange(const std::optional<Uuid>& selected) = 0;

        virtual std::optional<Uuid> selectedZoomSpanId() const = 0;
        virtual void setSelectedZoomSpanId(std::optional<Uuid>) = 0;
        // Zoom spans no clip keeps any more are dropped or cut back.
        virtual void pruneZoomSpansToClips() = 0;

        virtual std::optional<Uuid> selectedAnnotationId() const = 0;
        // Puts back the annotation selection an undo step recorded.
        virtual void restoreSelectedAnnotationId(std::optional<Uuid>) = 0;
        // Commits the pending edit of the selected annotation, and ends inline text input on a video.
        virtual void flushPendingAnnotationEdit() = 0;
        virtual void finishVideoAnnotationTextInput() = 0;
        // The edit snapshot follows the selected annotation as it now stands.
        virtual void syncEditSnapshotToSelection() = 0;
        virtual void clearAnnotationSelection() = 0;
        // After a clip went away: a selected annotation that went with it is no longer selected.
        virtual void dropSelectionOfRemovedAnnotation() = 0;
        // After clips grew to the media's real length, mosaics that reached a clip's old end follow it.
        virtual void extendVideoMosaicsToGrownClips(const std::vector<Clip>& before) = 0;

        // Runs the change without making the project dirty.
        virtual void withoutDirtyTracking(const std::function<void()>& change) = 0;
        // The clips now fit the media: a first automatic zoom analysis waiting for it runs.
        virtual void clipsDidFitMedia() = 0;

        // The preview is rebuilt at once (keeping playback where it is when asked), or on a later turn.
        virtual void rebuildPreviewItem(bool preservePlayback) = 0;
        virtual void schedulePreviewRebuild() = 0;

    protected:
        ~Host() = default;
    };

    EditorTimelineModel(EditorCore&, Host&);
    EditorTimelineModel(const EditorTimelineModel&) = delete;
    EditorTimelineModel& operator=(const EditorTimelineModel&) = delete;

    // The selected clip, the speed the speed control shows and split mode.
    PublishedProperty<std::optional<Uuid>>& selectedClipId() { return m_selectedClipId; }
    const PublishedProperty<std::optional<Uuid>>& selectedClipId() const { return m_selectedClipId; }
    PublishedProperty<double>& selectedSpeed() { return m_selectedSpeed; }
    const PublishedProperty<double>& selectedSpeed() const { return m_selectedSpeed; }
    PublishedProperty<bool>& isSplitModeEnabled() { return m_isSplitModeEnabled; }
    const PublishedProperty<bool>& isSplitModeEnabled() const { return m_isSplitModeEnabled; }
    // The clips as they were when a trim drag began; present exactly while one is live.
    const std::optional<ClipsSnapshot>& trimSnapshot() const { return m_trimSnapshot; }

    // The editor calls this once it is fully made.
    void installChangeObservers();
    // The editor calls this once it is fully made: a live trim is finished.
    void registerPendingEdits();

    // Clip edits record the clip state before and after; undo puts back the first, redo the second.
    ClipsSnapshot captureClipsSnapshot();
    void registerClipsUndoRedo(const std::string& actionName, ClipsSnapshot old, ClipsSnapshot now);
    // The selected clip's speed, else the first clip's, else the project's.
    void syncSelectedSpeedWithSelection();

    // Clip trimming. A drag stores captureClipsSnapshot() with setTrimSnapshot(), moves one end of a clip's
    // source range any number of times (at least 1 s is kept where the media allows) and ends with
    // endTrim(), which lays the clips out again and files one "Trim" step.
    void trimClipStart(Uuid clipID, double newSourceStart);
    void trimClipEnd(Uuid clipID, double newSourceEnd);
    void endTrim();
    void finishPendingTrimChangeIfNeeded();
    void resetClipTrim(Uuid clipID);
    // Starting or ending a trim drag announces a change of the editor; a change within a drag does not.
    void setTrimSnapshot(std::optional<ClipsSnapshot>);

    // Clip edits, each one undo step. split() takes a display time and answers whether it split.
    bool split(double timelineTime);
    void deleteSelectedClip();
    // Speeds are kept within 1 to 8.
    void setClipSpeed(Uuid clipID, double speed);
    void selectClip(Uuid clipID);

    // Clip layout.
    // Lays the clips end to end from 0 in one assignment of the project.
    void recalculateTimelinePositions();
    // The length of the edited timeline in seconds, each clip at its speed; during a trim drag, of the
    // clips as they were when it began.
    double timelineDuration() const;
    // Fits the clips to the source duration as measured, without dirtying the project or filing an
    // undo step; ends a live trim drag when they change. A missing, non-finite or non-positive
    // duration changes nothing. Answers whether the clips changed.
    bool applyActualDuration(std::optional<double> actualDuration);

    // The source's length as measured: by the latest probe of the source (none when it gave no usable
    // length), and the last usable length the clips were fitted to.
    std::optional<double> sourceMediaDurationSeconds() const { return m_sourceMediaDurationSeconds; }
    void noteSourceMediaDuration(std::optional<double> seconds) { m_sourceMediaDurationSeconds = seconds; }
    std::optional<double> reconciledSourceDuration() const { return m_reconciledSourceDuration; }
    // The probe's length, else the fitted one.
    std::optional<double> measuredSourceDuration() const
    {
        return m_sourceMediaDurationSeconds ? m_sourceMediaDurationSeconds : m_reconciledSourceDuration;
    }

private:
    void applyClipsSnapshot(const ClipsSnapshot&);
    void commitTrimChange(const ClipsSnapshot& before, const std::string& actionName);
    bool splitAtCompositionTime(double compositionTime);
    bool fitClipsToActualDuration(std::optional<double> actualDuration);
    static const Clip* findClip(const Project&, Uuid clipID);
    // Changes the clip in one project assignment; nothing, not even an assignment, when no clip has the id.
    void writeClip(Uuid clipID, const std::function<void(Clip&)>& change);

    EditorCore& m_core;
    Host& m_host;
    PublishedProperty<std::optional<Uuid>> m_selectedClipId;
    PublishedProperty<double> m_selectedSpeed;
    PublishedProperty<bool> m_isSplitModeEnabled;
    std::optional<ClipsSnapshot> m_trimSnapshot;
    std::optional<double> m_sourceMediaDurationSeconds;
    std::optional<double> m_reconciledSourceDuration;
};

}
