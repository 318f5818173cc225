#pragma once

#include "app/editor/annotations/CanvasClipboardItem.h"
#include "app/editor/annotations/CanvasPasteResult.h"
#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/MosaicStyle.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/model/coding/RGBAColor.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class EditorCore;

// An editor's annotations on the canvas: those shown at the playhead, the next badge number, and the
// canvas clipboard, which holds one copied annotation or
// mosaic region in memory, and its paste and duplicate, each one undo step. Main thread only, owned
// by its editor.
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
};

}
