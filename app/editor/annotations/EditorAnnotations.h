#pragma once

#include "app/editor/annotations/AnnotationSelectionOrigin.h"
#include "app/editor/annotations/CanvasClipboardItem.h"
#include "app/editor/annotations/CanvasPasteResult.h"
#include "app/editor/annotations/VideoAnnotationArrowDraft.h"
#include "app/editor/annotations/VideoAnnotationClickPreview.h"
#include "app/editor/annotations/VideoAnnotationColorEdit.h"
#include "app/editor/annotations/VideoAnnotationGhost.h"
#include "app/editor/annotations/VideoAnnotationLaneCache.h"
#include "app/editor/annotations/VideoAnnotationMotionPreview.h"
#include "app/editor/annotations/VideoAnnotationSelection.h"
#include "app/editor/annotations/VideoAnnotationTimingEdge.h"
#include "app/editor/annotations/VideoAnnotationTimingEdit.h"
#include "app/editor/tools/DrawTool.h"
#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/MosaicStyle.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/model/coding/RGBAColor.h"
#include "app/model/timeline/Clip.h"
#include "app/model/recording/ClickEvent.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/signal/Connection.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/uuid/Uuid.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kestrovane {

class EditorCore;

// An editor's annotations: those shown at the playhead, the next badge number, the canvas clipboard,
// which holds one copied annotation or mosaic region in memory, and its paste and duplicate, each one
// undo step, a video's annotation lane, and the edits of a video's annotations in time: placing them,
// their timing, their entrance motion with its preview, their colour, duplicating and removing them.
// Main thread only, owned by its editor.
class EditorAnnotations {
public:
    // What the annotations need of the rest of their editor.
    class Host {
    public:
        // The playhead as the preview shows it, in display seconds.
        virtual double playbackDisplayTime() const = 0;
        // The selected annotation as it now stands, with its pending edit.
        virtual std::optional<Annotation> selectedAnnotation() const = 0;
        virtual std::optional<Uuid> selectedAnnotationId() const = 0;
        // Where the single selection was made: a chip or the canvas.
        virtual AnnotationSelectionOrigin selectedAnnotationOrigin() const = 0;
        // The annotations of the selected lane chip.
        virtual const std::unordered_set<Uuid>& selectedVideoAnnotationChipMemberIDs() const = 0;
        virtual void setSelectedVideoAnnotationChipMemberIDs(std::unordered_set<Uuid>) = 0;
        // Selects the annotation as a click on it does: the previous selection's pending edit is
        // committed first; none clears the selection.
        virtual void selectAnnotation(std::optional<Uuid>) = 0;
        // Changes the single selection and nothing else.
        virtual void setSelectedAnnotationId(std::optional<Uuid>) = 0;
        // Both selections; restoring them (observers run) stamps the project and announces the change.
        virtual VideoAnnotationSelection videoAnnotationSelection() const = 0;
        virtual void restoreVideoAnnotationSelection(const VideoAnnotationSelection&) = 0;
        virtual void setActiveDrawTool(DrawTool) = 0;
        // The selected annotation as it was before the edit that waits to be committed.
        virtual std::optional<Annotation> editSnapshot() const = 0;
        // Puts back an annotation selection with its edit snapshot.
        virtual void restoreAnnotationSelection(std::optional<Uuid> selected, std::optional<Annotation> editSnapshot) = 0;
        // A new mosaic region takes the place of the annotation, clip and zoom-span selections.
        virtual void clearSelectionsForMosaicRegion() = 0;
        // Commits the pending edit of the selected annotation.
        virtual void flushPendingAnnotationEdit() = 0;
        // Ends inline text input on a video's annotation canvas.
        virtual void finishVideoAnnotationTextInput() = 0;
        // After an edit of the project: the edit snapshot follows the selected annotation as it now stands.
        virtual void syncEditSnapshotToSelection() = 0;
        // Puts back the listed annotations that still exist, by identifier, as one change of the project.
        virtual void replaceAnnotationsFromUndo(const std::vector<Annotation>&) = 0;

        // The screenshot's picture, which mosaic regions filter, and a way to filter it off the main thread.
        virtual std::shared_ptr<const QImage> sourceImage() const = 0;
        virtual void runInBackground(std::function<void()>) = 0;
        // The edit snapshot follows its annotation when clips grow.
        virtual void setEditSnapshot(std::optional<Annotation>) = 0;

        // What a new annotation is drawn with: the arrow's colour and the line width of the tools.
        virtual RGBAColor arrowColor() const = 0;
        virtual double annotationLineWidth() const = 0;
        virtual double arrowLineWidth() const = 0;
        // The entrance new video annotations get, which the motion controls also set.
        virtual VideoAnnotationTiming::Entrance defaultVideoAnnotationEntrance() const = 0;
        virtual void setDefaultVideoAnnotationEntrance(VideoAnnotationTiming::Entrance) = 0;
        // A recolouring makes the colour the default of the annotation's tool.
        virtual void setDefaultAnnotationColor(const RGBAColor&, DrawTool) = 0;
        // Pauses where the viewer sees the playhead, so edits start on a still frame.
        virtual void pauseForVideoAnnotationEditing() = 0;
        // Adds the annotation, selects it and runs the callback, as one undo step that puts back the
        // annotation list and its selection.
        virtual void addAnnotationAsStep(
            const Annotation&, const std::string& actionName, const std::function<void()>& onceSelected) = 0;

        // The recording's clicks as worked out once: placed on the smoothed cursor track, or raw.
        virtual const std::vector<ClickEvent>& clickEvents(bool smoothed) const = 0;
        // The video's crop in effect; none when uncropped.
        virtual std::optional<Rect> effectiveVideoCropRect() const = 0;
        // The display edges of the captions while they are shown or edited; none otherwise.
        virtual std::vector<double> shownCaptionEdges() const = 0;
        // Playback: playing as the controls show it; playing or meant to play; and either or scrubbing.
        virtual bool isPlaying() const = 0;
        virtual bool isPlayingOrMeantToPlay() const = 0;
        virtual bool isPlaybackEngaged() const = 0;
        // Runs the callback once playing shows, at once when it already does; releasing the answer drops
        // the wait.
        virtual std::shared_ptr<Connection> whenPlaybackStarts(std::function<void()>) = 0;
        // A scrub holds the playhead against the player's own time reports; a seek is in display seconds.
        virtual void beginPreviewScrub() = 0;
        virtual void endPreviewScrub() = 0;
        virtual void seek(double displayTime) = 0;
        virtual void play() = 0;
        virtual void pause() = 0;
        // The preview's sound: silenced, and back at the project's volume.
        virtual void mutePreviewSound() = 0;
        virtual void restorePreviewSound() = 0;
        // The edited timeline's length in display seconds.
        virtual double timelineDuration() const = 0;

    protected:
        ~Host() = default;
    };

    EditorAnnotations(EditorCore&, Host&);
    EditorAnnotations(const EditorAnnotations&) = delete;
    EditorAnnotations& operator=(const EditorAnnotations&) = delete;

    // The annotations shown: on a video only those shown at the playhead, on a screenshot all.
    std::vector<Annotation> annotations() const;
    // The value the next number badge gets: one more than the largest in the project, else 1.
    std::int64_t nextAnnotationNumber() const;

    // Canvas clipboard: one item per editor, in memory only. Pasting inserts a shifted copy with a new
    // identity, selects it and makes it the clipboard's item; the offset is in content fractions.
    const std::optional<CanvasClipboardItem>& copiedCanvasItem() const { return m_copiedCanvasItem; }
    void setCopiedCanvasItem(std::optional<CanvasClipboardItem>);
    bool copySelectedAnnotation();
    bool copyMosaicRegion(std::int64_t index);
    std::optional<CanvasPasteResult> pasteCopiedCanvasItem(const Point& offset);
    // A screenshot's "Duplicate" leaves the clipboard alone; a video duplicates in time instead.
    void duplicateSelectedCanvasAnnotation(const Point& offset);

    // The video annotation lane. Laid out again only when the annotations or clips change.
    const VideoAnnotationChipLayoutResult& videoAnnotationChipLayout() const;
    // Visible chips, then hidden ones.
    std::vector<VideoAnnotationChip> allVideoAnnotationChips() const;
    // The clicks of the smoothed or the raw cursor track, as the project shows the cursor, within the crop.
    const std::vector<VideoAnnotationClickMarker>& videoAnnotationClickMarkers() const;
    // While a chip is dragged, chips keep their rows; ending lays them out afresh and announces it.
    void beginVideoAnnotationRowFreeze();
    void endVideoAnnotationRowFreeze();
    // Selected annotations not shown at the playhead, then the previewed arrow; worked out on each read.
    std::vector<VideoAnnotationGhost> videoAnnotationGhosts() const;
    // A ready-made arrow at a click: from 1 s before it to 0.8 s after, within the timeline.
    std::optional<VideoAnnotationArrowDraft> videoAnnotationArrowDraft(const VideoAnnotationClickMarker&) const;
    // The arrow previewed at a click dot. Click previews: the playhead visits the click and returns afterwards.
    PublishedProperty<std::optional<VideoAnnotationClickPreview>>& videoAnnotationClickPreview() { return m_videoAnnotationClickPreview; }
    const PublishedProperty<std::optional<VideoAnnotationClickPreview>>& videoAnnotationClickPreview() const
    {
        return m_videoAnnotationClickPreview;
    }
    void beginVideoAnnotationClickPreview(const VideoAnnotationClickMarker&);
    void endVideoAnnotationClickPreview(bool restoringPlayhead);
    // Snap points of a chip drag, the dragged annotations' own chips left out; no playhead while playing.
    std::vector<VideoAnnotationSnapTarget> videoAnnotationSnapTargets(const std::unordered_set<Uuid>& excluding) const;

    // Ends text input, commits the pending annotation edit and finishes the entrance preview, before an
    // edit of video annotations.
    void settleVideoAnnotationEditing();

    // Mosaics: a screenshot's mosaic regions, in content fractions, with the block size and style they
    // are drawn with and the filtered copy of the screenshot they show. The settings are also the look
    // of a video's mosaic annotations, kept in the project.
    PublishedProperty<std::vector<Rect>>& mosaicRegions() { return m_mosaicRegions; }
    const PublishedProperty<std::vector<Rect>>& mosaicRegions() const { return m_mosaicRegions; }
    PublishedProperty<double>& mosaicBlockSize() { return m_mosaicBlockSize; }
    const PublishedProperty<double>& mosaicBlockSize() const { return m_mosaicBlockSize; }
    PublishedProperty<MosaicStyle>& mosaicStyle() { return m_mosaicStyle; }
    const PublishedProperty<MosaicStyle>& mosaicStyle() const { return m_mosaicStyle; }
    PublishedProperty<std::shared_ptr<const QImage>>& pixelatedImage() { return m_pixelatedImage; }
    const PublishedProperty<std::shared_ptr<const QImage>>& pixelatedImage() const { return m_pixelatedImage; }
    // A change of the settings is written into the project of a video.
    void installChangeObservers();
    void syncVideoMosaicLookToProject();
    // Redraws the filtered copy of the screenshot that mosaic regions show, off the main thread.
    void updatePixelatedImage();
    // After clips grew to the media's real duration, mosaics that reached a clip's old end follow it.
    void extendVideoMosaicsToGrownClips(const std::vector<Clip>& before);
    // Mosaic regions of a screenshot, each change one step. A rectangle with a non-finite coordinate, or
    // whose width or height is 0.005 or less, adds nothing; the index of the new region otherwise.
    std::optional<std::int64_t> addMosaicRegion(const Rect&);
    void removeMosaicRegion(std::int64_t index);
    // After a gesture that moved the region live: one "Move Mosaic" step from the rectangle before it.
    void commitMosaicMove(std::int64_t index, const Rect& original);
    // Coalesced into one step per burst; a non-finite block size changes nothing.
    void setMosaicBlockSize(double);
    void setMosaicStyle(MosaicStyle);

    // Placing video annotations in time. On a video, a copy with its timing: joined to a chip starting
    // at the playhead, else a short stretch from it (a mosaic: to the end); none when the timeline
    // cannot hold one. A screenshot's annotation comes back unchanged.
    std::optional<Annotation> prepareVideoAnnotation(const Annotation&);
    // A timing of exactly these source seconds, anchored to the first clip that shows them; none when the
    // clips' media cannot hold it.
    std::optional<VideoAnnotationTiming> explicitVideoAnnotationTiming(double start, double end, VideoAnnotationTiming::Entrance);
    // Brings the playhead into a just inserted annotation's time and selects it.
    void revealNewVideoAnnotation(const Annotation&);
    // Brings the playhead 5 ms into the range (its middle when shorter); the upper bound counts as outside.
    void seekIntoVideoAnnotationRangeIfOutside(VideoAnnotationTiming::DisplayRange);
    // The icon id and the label of an annotation's chip.
    std::string annotationSymbol(const Annotation&) const;
    std::string annotationLabel(const Annotation&) const;
    // Places the arrow drafted at the click, selected, as one "Add Arrow" step; playback pauses just inside it.
    void placeVideoAnnotationArrow(const VideoAnnotationClickMarker&);

    // Copies of the listed video annotations placed next to their originals in time, as one
    // "Duplicate Annotation" step; nothing on a screenshot.
    void duplicateVideoAnnotations(const std::vector<Uuid>& ids);
    // Removal of video annotations, each one step; undo puts them back at their old places, selected as before.
    void deleteVideoAnnotations(const std::vector<Uuid>& ids);
    // The English action name; nothing on a screenshot or when no id matches.
    void removeVideoAnnotations(const std::unordered_set<Uuid>& ids, const std::string& actionName);
    // Shown at the playhead and not mosaics.
    std::unordered_set<Uuid> visibleClearableVideoAnnotationIDs() const;
    void deleteVisibleVideoAnnotations();

    // Timing edits of video annotations: begun at the start of a chip drag or nudge, updated live, then
    // committed as one "Change Annotation Timing" step or cancelled back to the originals.
    // A multi-member chip is retimed whole, unless one of its members was picked on the canvas.
    std::vector<Uuid> videoAnnotationTimingTargets(const VideoAnnotationChip&) const;
    std::vector<Uuid> videoAnnotationSelectionTimingTargets() const;
    // None unless every listed annotation exists with a timing, the first is shown, and the timeline has a length.
    std::optional<VideoAnnotationTimingEdit> makeVideoAnnotationTimingEdit(const std::vector<Uuid>& ids) const;
    std::optional<VideoAnnotationTimingEdit> beginVideoAnnotationTimingEdit(const std::vector<Uuid>& ids);
    // Display seconds; a non-finite one changes nothing.
    void updateVideoAnnotationTimingEdit(const VideoAnnotationTimingEdit&, double displayStart, double displayEnd);
    void commitVideoAnnotationTimingEdit(const VideoAnnotationTimingEdit&);
    void cancelVideoAnnotationTimingEdit(const VideoAnnotationTimingEdit&);
    // The "[" and "]" keys: the selection's edge to the playhead as one step; nothing during a drag, with
    // the playhead off the timeline, or when less than 0.1 s would be left.
    void setVideoAnnotationTimingEdgeToPlayhead(VideoAnnotationTimingEdge);
    // The video annotation whose timing is being dragged. Starting or ending a drag announces a change
    // of the editor; a change within a drag does not.
    const std::optional<Uuid>& activeVideoAnnotationTimingEditID() const { return m_activeVideoAnnotationTimingEditID; }
    void setActiveVideoAnnotationTimingEditID(std::optional<Uuid>);

    // Entrance motion. With nothing selected every timed annotation but mosaics is a target; mosaics never are.
    std::vector<Uuid> videoAnnotationMotionTargets() const;
    bool isVideoAnnotationSelectionOnlyMosaics() const;
    // None when the targets differ; the default when there are none.
    std::optional<VideoAnnotationTiming::Entrance> effectiveVideoAnnotationEntrance() const;
    // One "Change Annotation Motion" step; none when nothing changes.
    void setVideoAnnotationEntrance(VideoAnnotationTiming::Entrance, const std::vector<Uuid>& ids);
    // Both set the default even with nothing to change, then change and preview.
    void applyVideoAnnotationEntrance(VideoAnnotationTiming::Entrance);
    void applyVideoAnnotationEntrance(VideoAnnotationTiming::Entrance, const std::vector<Uuid>& to);
    // The video annotation lane's running entrance preview.
    PublishedProperty<std::optional<VideoAnnotationMotionPreview>>& videoAnnotationMotionPreview() { return m_videoAnnotationMotionPreview; }
    const PublishedProperty<std::optional<VideoAnnotationMotionPreview>>& videoAnnotationMotionPreview() const
    {
        return m_videoAnnotationMotionPreview;
    }
    // Plays the annotations' entrances muted, from 0.3 s before the first to 0.9 s after it.
    void previewVideoAnnotationMotion(const std::vector<Uuid>& ids);
    // Ends the run, returning the playhead and the sound; edits do this before they change annotations.
    void finishVideoAnnotationMotionPreview();
    // Ends the run with the sound back but the playhead left alone; for whatever starts, stops or moves
    // playback, selecting a caption included.
    void abandonVideoAnnotationMotionPreview();
    // The chip the every-mark preview plays: under the time and starting last, else the next, else the last.
    static std::optional<VideoAnnotationChip> videoAnnotationMotionPreviewChip(const std::vector<VideoAnnotationChip>&, double at);

    // Colour. The annotations of the selected lane chip that the project holds, in project order.
    std::vector<Uuid> selectedVideoAnnotationChipMembers() const;
    // The colour of the first chip member, in project order, whose kind has a colour; none without one.
    std::optional<RGBAColor> selectedVideoAnnotationChipColor() const;
    // Recolours the listed video annotations whose kind has a colour, as one "Change Annotation Color"
    // step; the tools of their kinds take the colour as their default. A screenshot has none.
    void setVideoAnnotationColor(const RGBAColor&, const std::vector<Uuid>& ids);

    // The region moved by the offset and kept inside the content.
    static Rect shiftedMosaicRegion(const Rect&, const Point& offset);
    // A copy with a new identity and no timing, moved by the offset.
    static Annotation duplicateAnnotation(const Annotation&, const Point& offset);

private:
    // The listed annotations the filter takes, before and after one change written in one project
    // assignment; nothing is written when none is taken.
    struct VideoAnnotationChange {
        std::vector<Annotation> before;
        std::vector<Annotation> after;
    };
    std::optional<VideoAnnotationChange> changeListedVideoAnnotations(const std::vector<Uuid>& ids,
        const std::function<bool(const Annotation&)>& takes, const std::function<void(Annotation&)>& change);
    // One undo step that puts back the old versions and redoes the new ones, by identifier.
    void registerVideoAnnotationEdit(const std::string& actionName, std::vector<Annotation> old, std::vector<Annotation> now);
    void registerVideoAnnotationEdit(const std::string& actionName, std::function<std::vector<Annotation>()> undoing,
        std::function<std::vector<Annotation>()> redoing);
    std::optional<VideoAnnotationTiming> joinedVideoAnnotationTiming(double atPlayhead) const;
    std::optional<VideoAnnotationTiming> defaultVideoAnnotationTiming(double at, double timelineDuration) const;
    void applyVideoAnnotationSourceTiming(const std::vector<Uuid>& ids, double sourceStart, double sourceEnd);
    void endVideoAnnotationTimingEdit(const VideoAnnotationTimingEdit&);
    void restoreMosaicRegions(const std::vector<Rect>&);
    void registerMosaicRegionsUndo(std::string_view actionName, std::vector<Rect> before, std::vector<Rect> after);
    bool isVideoAnnotationMotionScopeEveryMark() const;
    bool isMosaicAnnotation(const Uuid&) const;
    std::vector<Uuid> videoAnnotationMotionPreviewChipMembers() const;
    void finishVideoAnnotationMotionPreview(const Uuid& ifToken);
    void startVideoAnnotationMotionPreviewTimer(const Uuid& ifToken, double lead);

    CanvasPasteResult pasteCopiedMosaicRegion(const Rect&, const Point& offset);
    std::optional<CanvasPasteResult> pasteCopiedAnnotation(
        const Annotation&, const Point& offset, const std::string& actionName, bool updatesClipboard);

    EditorCore& m_core;
    Host& m_host;
    std::optional<CanvasClipboardItem> m_copiedCanvasItem;
    PublishedProperty<std::optional<VideoAnnotationClickPreview>> m_videoAnnotationClickPreview;
    PublishedProperty<std::optional<VideoAnnotationMotionPreview>> m_videoAnnotationMotionPreview;
    PublishedProperty<std::vector<Rect>> m_mosaicRegions;
    PublishedProperty<double> m_mosaicBlockSize;
    PublishedProperty<MosaicStyle> m_mosaicStyle;
    PublishedProperty<std::shared_ptr<const QImage>> m_pixelatedImage;
    std::optional<Uuid> m_activeVideoAnnotationTimingEditID;
    // The newest colour step, extended by changes of the same annotations in quick succession.
    std::shared_ptr<VideoAnnotationColorEdit> m_videoAnnotationColorEdit;
    // Read on every redraw of the lane, and brought up to date by the reads.
    mutable VideoAnnotationLaneCache m_laneCache;
};

}
