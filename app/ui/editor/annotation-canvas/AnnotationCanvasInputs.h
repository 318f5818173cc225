#pragma once

#include "app/ui/editor/annotation-canvas/AnnotationCanvasCreationRegion.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasLayerMode.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Size.h"
#include "platform/uuid/Uuid.h"

#include <QPainterPath>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovane {

class EditorPendingInputCommit;

// What a host hands the annotation canvas on every update, besides the editor model it is made with.
// The display scale, the canvas's remaining input, is the widget's device pixel ratio, read when it
// paints.
struct AnnotationCanvasInputs {
    // The editor's register of typed text not yet applied; none when the host has none.
    std::shared_ptr<EditorPendingInputCommit> pendingInputCommit;
    // The content's size in content units.
    Size contentSize;
    // The area the canvas covers, in canvas points; a side not above 0 gives the content size instead.
    Size canvasSize;
    // Where the host placed the content's top-left corner; none lets the canvas centre it and apply the
    // project's canvas scale.
    std::optional<Point> contentOrigin;
    AnnotationCanvasLayerMode layerMode = AnnotationCanvasLayerMode::combined;
    // Where new marks may be started; none means anywhere.
    std::optional<AnnotationCanvasCreationRegion> creationRegion;
    // In the committed mode, the annotation another canvas is editing, left out of the drawing.
    std::optional<Uuid> excludedAnnotationId;
    // Told which annotation this canvas edits inline, or none.
    std::function<void(std::optional<Uuid>)> onEditingAnnotationChange = [](std::optional<Uuid>) {};
    // The part of the canvas that takes the pointer, in canvas points (non-zero winding); none means the
    // whole canvas. Elsewhere the pointer reaches the widgets beneath.
    std::optional<QPainterPath> interactionPath;
    // Whether the user asked for reduced motion: the typed text and the loupe tooltip then come and go
    // at once.
    std::function<bool()> reduceMotion = defaultReduceMotion;

    // Throws why a new operation on the recovery storage may not start now; the recognised text is
    // copied only when it returns.
    std::function<void()> requireReadyForNewOperation = defaultRequireReadyForNewOperation;

    static bool defaultReduceMotion();
    static void defaultRequireReadyForNewOperation();
};

}
