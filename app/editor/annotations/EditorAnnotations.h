#pragma once

#include "app/editor/annotations/editing/AnnotationSelectionOrigin.h"
#include "app/editor/annotations/editing/AnnotationStyleSource.h"
#include "app/editor/annotations/editing/CanvasClipboardItem.h"
#include "app/editor/annotations/editing/CanvasPasteResult.h"
#include "app/editor/annotations/editing/VideoAnnotationArrowDraft.h"
#include "app/editor/annotations/lane/VideoAnnotationChipLayoutResult.h"
#include "app/editor/annotations/editing/VideoAnnotationChipSelectionState.h"
#include "app/editor/annotations/editing/VideoAnnotationClickPreview.h"
#include "app/editor/annotations/editing/VideoAnnotationColorEdit.h"
#include "app/editor/annotations/editing/VideoAnnotationGhost.h"
#include "app/editor/annotations/VideoAnnotationLaneCache.h"
#include "app/editor/annotations/editing/VideoAnnotationMotionPreview.h"
#include "app/editor/annotations/editing/VideoAnnotationSelection.h"
#include "app/editor/annotations/editing/VideoAnnotationTimingEdge.h"
#include "app/editor/annotations/editing/VideoAnnotationTimingEdit.h"
#include "app/editor/tools/DrawTool.h"
#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/MosaicStyle.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/model/coding/RGBAColor.h"
#include "app/model/timeline/Clip.h"
#include "app/model/recording/ClickEvent.h"
#include "platform/exec/MainExecutor.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/signal/Connection.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/uuid/Uuid.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kestrovane {

class AnnotationToolDefaults;
class EditorCore;

// An editor's annotations: the selection and its live edits, the style controls, drawing, moving and
// removing annotations, the annotation modes and tools, a video's chip selection, those shown at the
// playhead, the next badge number, the canvas clipboard,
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
        // The draw tool in hand, which crop, text recognition and mosaic share with annotation editing.
        virtual std::optional<DrawTool> activeDrawTool() const = 0;
        virtual void setActiveDrawTool(std::optional<DrawTool>) = 0;
        // The clip and zoom-span selections, which an annotation selection takes the place of.
        virtual bool hasClipSelection() const = 0;
        virtual void clearClipSelection() = 0;
        virtual bool hasZoomSpanSelection() const = 0;
        virtual void clearZoomSpanSelection() = 0;
        // Ends the timeline's split mode.
        virtual void leaveSplitMode() = 0;
        // Leaves crop editing without applying the rectangle; and a video's crop mode, begun.
        virtual void cancelCropEditing() = 0;
        virtual void beginVideoCropMode() = 0;
        // The defaults of the drawing tools, which the style controls edit and new annotations take.
        virtual AnnotationToolDefaults& toolDefaults() = 0;
        virtual const AnnotationToolDefaults& toolDefaults() const = 0;
        // Remembers the entrance of new video annotations in the saved preferences, when the editor uses them.
        virtual void saveVideoAnnotationEntrancePreference(VideoAnnotationTiming::Entrance) = 0;

        // The screenshot's picture, which mosaic regions filter, and a way to filter it off the main thread.
        virtual std::shared_ptr<const QImage> sourceImage() const = 0;
        virtual void runInBackground(std::function<void()>) = 0;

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
        virtual void togglePlayPause() = 0;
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

    // Selection: a single annotation, which may be any annotation of the project, or the annotations of
    // one lane chip; the two never stand together.
    PublishedProperty<std::optional<Uuid>>& selectedAnnotationId() { return m_selectedAnnotationId; }
    const PublishedProperty<std::optional<Uuid>>& selectedAnnotationId() const { return m_selectedAnnotationId; }
    PublishedProperty<AnnotationSelectionOrigin>& selectedAnnotationOrigin() { return m_selectedAnnotationOrigin; }
    const PublishedProperty<AnnotationSelectionOrigin>& selectedAnnotationOrigin() const { return m_selectedAnnotationOrigin; }
    PublishedProperty<std::unordered_set<Uuid>>& selectedVideoAnnotationChipMemberIDs() { return m_selectedVideoAnnotationChipMemberIDs; }
    const PublishedProperty<std::unordered_set<Uuid>>& selectedVideoAnnotationChipMemberIDs() const
    {
        return m_selectedVideoAnnotationChipMemberIDs;
    }
    std::optional<Annotation> selectedAnnotation() const;
    static DrawTool drawTool(const Annotation&);
    // Commits the previous selection's pending edit first; an unknown identifier clears the selection.
    void selectAnnotation(std::optional<Uuid> id, std::optional<AnnotationSelectionOrigin> origin);
    // A clip or zoom span selected ends a chip selection; a zoom span also the single selection.
    void clearVideoAnnotationChipSelectionOnSelection(const std::optional<Uuid>& selected);
    void clearAnnotationSelectionOnZoomSpanSelection(const std::optional<Uuid>& zoomSpanID);
    // The single and the chip selection as undo puts them back.
    VideoAnnotationSelection videoAnnotationSelection() const;
    // Restores the selection (its observers run), then stamps the project and announces the change.
    void restoreVideoAnnotationSelection(const VideoAnnotationSelection&);

    // Live edits of the selected annotation. The edit snapshot is the selected annotation as it was
    // before the edit that waits to be committed; the scheduled commit files it.
    std::optional<Annotation>& editSnapshot() { return m_editSnapshot; }
    const std::optional<Annotation>& editSnapshot() const { return m_editSnapshot; }
    std::optional<MainExecutor::Scheduled>& editCommitWorkItem() { return m_editCommitWorkItem; }
    const std::optional<MainExecutor::Scheduled>& editCommitWorkItem() const { return m_editCommitWorkItem; }
    // A live edit: written into the project without an undo step; the next commit makes it undoable.
    // An unknown identifier, an unchanged value or a non-finite coordinate or size changes nothing.
    void replaceAnnotationSilently(const Annotation&);
    // (Re)arms the commit of the selected annotation's edit, 0.8 s from now.
    void scheduleEditCommit();
    // Files one "Edit Annotation" step for what changed since the edit snapshot; nothing when unchanged.
    void commitSelectionEdit(const Uuid& annotationID);
    void flushPendingAnnotationEdit();
    // After undo, redo and other edits of the project: the edit snapshot becomes the selected annotation
    // as it now stands, and a selection whose annotation is gone is cleared.
    void syncEditSnapshotToSelection();
    // Puts back the listed annotations that still exist, by identifier, as one change of the project.
    void replaceAnnotationsFromUndo(const std::vector<Annotation>&);

    // Inline text input. The canvas installs the commit of the typed text while a text field is open.
    std::function<void()>& commitAnnotationTextInput() { return m_commitAnnotationTextInput; }
    // Runs the canvas's commit of typed text; a text annotation it added becomes the selection.
    void finishAnnotationTextInput();
    // Ends inline text input on a video's annotation canvas; a screenshot has none.
    void finishVideoAnnotationTextInput();
    // The video annotation whose text the canvas edits, and the one it is asked to open for typing.
    PublishedProperty<std::optional<Uuid>>& videoAnnotationEditingID() { return m_videoAnnotationEditingID; }
    const PublishedProperty<std::optional<Uuid>>& videoAnnotationEditingID() const { return m_videoAnnotationEditingID; }
    PublishedProperty<std::optional<Uuid>>& videoAnnotationTextEditRequest() { return m_videoAnnotationTextEditRequest; }
    const PublishedProperty<std::optional<Uuid>>& videoAnnotationTextEditRequest() const { return m_videoAnnotationTextEditRequest; }
    // The loupe as a drag shows it before it is committed.
    PublishedProperty<std::optional<Annotation>>& videoLoupeDragPreview() { return m_videoLoupeDragPreview; }
    const PublishedProperty<std::optional<Annotation>>& videoLoupeDragPreview() const { return m_videoLoupeDragPreview; }
    // The entrance new video annotations get; remembered in the preferences when the editor uses them.
    PublishedProperty<VideoAnnotationTiming::Entrance>& defaultVideoAnnotationEntrance() { return m_defaultVideoAnnotationEntrance; }
    const PublishedProperty<VideoAnnotationTiming::Entrance>& defaultVideoAnnotationEntrance() const
    {
        return m_defaultVideoAnnotationEntrance;
    }
    PublishedProperty<bool>& isVideoAnnotationMotionScopeShown() { return m_isVideoAnnotationMotionScopeShown; }
    const PublishedProperty<bool>& isVideoAnnotationMotionScopeShown() const { return m_isVideoAnnotationMotionScopeShown; }

    // The tool defaults of the tool in hand.
    RGBAColor annotationColor() const;
    void setAnnotationColor(const RGBAColor&);
    double annotationLineWidth() const;
    void setAnnotationLineWidth(double);

    // Annotation style: what the style controls show and change, the selected annotation or the
    // defaults of the active tool.
    static std::optional<AnnotationStyleSource> annotationStyleSource(
        std::optional<DrawTool> activeTool, const std::optional<Annotation>& selectedAnnotation);
    RGBAColor effectiveAnnotationColor() const;
    bool effectiveAnnotationIsText() const;
    bool effectiveAnnotationIsNumber() const;
    bool effectiveAnnotationTextBackground() const;
    double effectiveAnnotationSizeRatio() const;
    // A change of the selection is a live edit, committed 0.8 s after the last one; a change of the
    // defaults is one coalesced "Style" step. A non-finite size changes nothing.
    void setEffectiveAnnotationColor(const RGBAColor&);
    void setEffectiveAnnotationTextBackground(bool);
    void setEffectiveAnnotationSize(double);

    // Annotation editing. Modes: annotation editing runs while a drawing or the selection tool is in
    // hand or something is selected; crop, text recognition and mosaic are modes of their own.
    bool isAnnotationModeActive() const;
    bool isVideoAnnotationModeActive() const;
    bool isVideoAnnotationCanvasEditing() const;
    bool showsVideoDrawToolbar() const;
    bool hasVideoAnnotationSelection() const;
    // Key codes of the keystroke vocabulary the style controls know.
    static constexpr std::uint16_t returnKeyCode = 36;
    static constexpr std::uint16_t spaceKeyCode = 49;
    static constexpr std::uint16_t escapeKeyCode = 53;
    // The style controls' popover and keyboard focus, which decide who takes a key press.
    bool& isAnnotationControlPopoverPresented() { return m_isAnnotationControlPopoverPresented; }
    const std::optional<Uuid>& annotationControlKeyboardFocusID() const { return m_annotationControlKeyboardFocusID; }
    // On the clock of the key presses' timestamps, in seconds.
    double& annotationControlPopoverDismissedAt() { return m_annotationControlPopoverDismissedAt; }
    double annotationControlPopoverDismissedAt() const { return m_annotationControlPopoverDismissedAt; }
    // Focus of a style control, by the control's own identifier; a late loss of one control's focus
    // keeps the focus another control gained meanwhile.
    void setAnnotationControlKeyboardFocus(const Uuid& id, bool focused);
    // Whether the style controls take the key press, so that the window's shortcuts leave it alone.
    // The timestamp is on the clock of annotationControlPopoverDismissedAt, in seconds.
    bool annotationControlsOwnKeyboardEvent(std::uint16_t keyCode, double timestamp) const;
    void activateAnnotationTool(DrawTool);
    // The mosaic tool in the style; on a video it draws mosaic annotations.
    void activateMosaicTool(MosaicStyle style);
    // Each insert is one undo step; an annotation with a coordinate or size that is not finite, or one a
    // video cannot place in time, inserts nothing.
    void addDrawnAnnotation(const Annotation&);
    void addNumberAnnotation(const Point& position);
    // Appends an annotation as it stands, timing included, as one step named after its kind, and on a
    // video reveals it; false, changing nothing, for one with a coordinate or size that is not finite.
    bool insertPreparedAnnotation(const Annotation&);
    // After a drag that moved the annotation live: one "Move" step from the value before the drag.
    void commitAnnotationMove(const Uuid& id, const Annotation& original);
    // As a move; a resized badge or text also sets the default badge or font size.
    void commitAnnotationResize(const Uuid& id, const Annotation& original);
    void removeAnnotation(const Uuid& id);
    void clearAnnotations();
    // Escape: a selected zoom span, then the tool and the selection, then annotation editing itself.
    void stepBackAnnotationEditing();
    void finishAnnotationEditing();

    // Chip selection.
    VideoAnnotationChipSelectionState videoAnnotationChipSelectionState(const VideoAnnotationChip&) const;
    void selectVideoAnnotationChip(const VideoAnnotationChip&);
    // The hidden chip after the selected one, wrapping; the first when none is selected.
    void selectNextHiddenVideoAnnotationChip(const VideoAnnotationOverflow&);
    // Asks the canvas to edit the chip's first text annotation.
    void beginEditingText(const VideoAnnotationChip& inVideoAnnotationChip);
    // Pauses where the viewer sees the playhead, so edits start on a still frame.
    void pauseForVideoAnnotationEditing();

    // Creating video annotations. Annotation mode on a video starts with the arrow tool.
    void toggleVideoAnnotationMode();
    // Pauses, leaves crop and split mode and every selection, then takes the tool.
    void activateVideoAnnotationTool(DrawTool);
    bool isVideoAnnotationLaneVisible() const;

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
    // The editor calls this once it is fully made: a running timing drag blocks every commit, typed text
    // and the pending property edit are committed.
    void registerPendingEdits();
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

    void annotationSelectionDidChange(const std::optional<Uuid>& previous);
    void selectedVideoAnnotationChipMemberIDsDidChange();
    void defaultVideoAnnotationEntranceDidChange(VideoAnnotationTiming::Entrance old);
    std::optional<AnnotationStyleSource> currentAnnotationStyleSource() const;
    std::optional<DrawTool> effectiveAnnotationStyleTool() const;
    // The selected annotation when the style controls act on it.
    std::optional<Annotation> styledSelection() const;
    // What deleting, clearing and pasting put back on undo and redo.
    struct AnnotationListState {
        std::vector<Annotation> annotations;
        std::optional<Uuid> selectedAnnotationId;
        std::optional<Annotation> editSnapshot;
    };
    AnnotationListState annotationListState() const;
    void restoreAnnotationListState(const AnnotationListState&);
    void registerAnnotationListUndo(const std::string& actionName, AnnotationListState before, AnnotationListState after);
    void removeAnnotationsAsStep(const std::string& actionName, const std::function<void(std::vector<Annotation>&)>& remove);
    bool hasAnnotation(const Uuid&) const;
    // Sets the list as one change of the project, stamped, and announces it.
    void setAnnotationsFromUndo(const std::vector<Annotation>&);
    // Adds the annotation, selects it and runs the callback, as one undo step that puts back the
    // annotation list and its selection.
    void addAnnotationAsStep(const Annotation&, const std::string& actionName, const std::function<void()>& onceSelected);
    // Puts back an annotation selection with its edit snapshot.
    void restoreAnnotationSelection(std::optional<Uuid> selected, std::optional<Annotation> editSnapshot);
    // A new mosaic region takes the place of the annotation, clip and zoom-span selections.
    void clearSelectionsForMosaicRegion();

    CanvasPasteResult pasteCopiedMosaicRegion(const Rect&, const Point& offset);
    std::optional<CanvasPasteResult> pasteCopiedAnnotation(
        const Annotation&, const Point& offset, const std::string& actionName, bool updatesClipboard);

    EditorCore& m_core;
    Host& m_host;
    PublishedProperty<std::optional<Uuid>> m_selectedAnnotationId;
    PublishedProperty<AnnotationSelectionOrigin> m_selectedAnnotationOrigin;
    PublishedProperty<std::optional<Uuid>> m_videoAnnotationEditingID;
    PublishedProperty<std::optional<Uuid>> m_videoAnnotationTextEditRequest;
    PublishedProperty<std::optional<Annotation>> m_videoLoupeDragPreview;
    PublishedProperty<std::unordered_set<Uuid>> m_selectedVideoAnnotationChipMemberIDs;
    PublishedProperty<VideoAnnotationTiming::Entrance> m_defaultVideoAnnotationEntrance;
    PublishedProperty<bool> m_isVideoAnnotationMotionScopeShown;
    bool m_isAnnotationControlPopoverPresented = false;
    std::optional<Uuid> m_annotationControlKeyboardFocusID;
    double m_annotationControlPopoverDismissedAt = -std::numeric_limits<double>::infinity();
    std::function<void()> m_commitAnnotationTextInput;
    std::optional<Annotation> m_editSnapshot;
    std::optional<MainExecutor::Scheduled> m_editCommitWorkItem;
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
