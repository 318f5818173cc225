#pragma once

#include "app/editor/annotations/CanvasClipboardItem.h"
#include "app/editor/annotations/CanvasPasteResult.h"
#include "app/editor/annotations/VideoAnnotationArrowDraft.h"
#include "app/editor/annotations/VideoAnnotationClickPreview.h"
#include "app/editor/annotations/VideoAnnotationGhost.h"
#include "app/editor/annotations/VideoAnnotationLaneCache.h"
#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/MosaicStyle.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/model/coding/RGBAColor.h"
#include "app/model/recording/ClickEvent.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kestrovane {

class EditorCore;

// An editor's annotations: those shown at the playhead, the next badge number, the canvas clipboard,
// which holds one copied annotation or mosaic region in memory, and its paste and duplicate, each one
// undo step, and a video's annotation lane. Main thread only, owned by its editor.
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
        // The annotations of the selected lane chip.
        virtual const std::unordered_set<Uuid>& selectedVideoAnnotationChipMemberIDs() const = 0;
        // The selected annotation as it was before the edit that waits to be committed.
        virtual std::optional<Annotation> editSnapshot() const = 0;
        // Puts back an annotation selection with its edit snapshot.
        virtual void restoreAnnotationSelection(std::optional<Uuid> selected, std::optional<Annotation> editSnapshot) = 0;
        // A new mosaic region takes the place of the annotation, clip and zoom-span selections.
        virtual void clearSelectionsForMosaicRegion() = 0;
        // Commits the pending edit of the selected annotation.
        virtual void flushPendingAnnotationEdit() = 0;
        // While a timed annotation's start or end is being dragged.
        virtual bool isEditingVideoAnnotationTiming() const = 0;

        // A screenshot's mosaic regions and how they hide, and the image redrawn with them.
        virtual std::vector<Rect> mosaicRegions() const = 0;
        virtual void setMosaicRegions(std::vector<Rect>) = 0;
        virtual MosaicStyle mosaicStyle() const = 0;
        virtual void updatePixelatedImage() = 0;

        // What a new annotation is drawn with: the arrow's colour and the line width of the tools.
        virtual RGBAColor arrowColor() const = 0;
        virtual double annotationLineWidth() const = 0;
        virtual double arrowLineWidth() const = 0;
        // On a video: the annotation placed in time, none when the timeline cannot place it; on a
        // screenshot the annotation itself.
        virtual std::optional<Annotation> prepareVideoAnnotation(const Annotation&) = 0;
        virtual VideoAnnotationTiming::Entrance defaultVideoAnnotationEntrance() const = 0;
        // Before a video annotation is added: the entrance preview ends and playback pauses.
        virtual void prepareForVideoAnnotationEditing() = 0;
        // Adds the annotation, selects it and runs the callback, as one undo step that puts back the
        // annotation list and its selection.
        virtual void addAnnotationAsStep(
            const Annotation&, const std::string& actionName, const std::function<void()>& onceSelected) = 0;
        // A video duplicates the selected chip's annotations, or the selected one, in time.
        virtual void duplicateSelectedVideoAnnotations() = 0;

        // The recording's clicks as worked out once: placed on the smoothed cursor track, or raw.
        virtual const std::vector<ClickEvent>& clickEvents(bool smoothed) const = 0;
        // The video's crop in effect; none when uncropped.
        virtual std::optional<Rect> effectiveVideoCropRect() const = 0;
        // The display edges of the captions while they are shown or edited; none otherwise.
        virtual std::vector<double> shownCaptionEdges() const = 0;
        // Playback: playing as the controls show it, and playing, meant to play or scrubbing.
        virtual bool isPlaying() const = 0;
        virtual bool isPlaybackEngaged() const = 0;
        // A scrub holds the playhead against the player's own time reports; a seek is in display seconds.
        virtual void beginPreviewScrub() = 0;
        virtual void endPreviewScrub() = 0;
        virtual void seek(double displayTime) = 0;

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

    // The region moved by the offset and kept inside the content.
    static Rect shiftedMosaicRegion(const Rect&, const Point& offset);
    // A copy with a new identity and no timing, moved by the offset.
    static Annotation duplicateAnnotation(const Annotation&, const Point& offset);

private:
    CanvasPasteResult pasteCopiedMosaicRegion(const Rect&, const Point& offset);
    std::optional<CanvasPasteResult> pasteCopiedAnnotation(
        const Annotation&, const Point& offset, const std::string& actionName, bool updatesClipboard);

    EditorCore& m_core;
    Host& m_host;
    std::optional<CanvasClipboardItem> m_copiedCanvasItem;
    PublishedProperty<std::optional<VideoAnnotationClickPreview>> m_videoAnnotationClickPreview;
    // Read on every redraw of the lane, and brought up to date by the reads.
    mutable VideoAnnotationLaneCache m_laneCache;
};

}
