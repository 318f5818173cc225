#pragma once

namespace kestrovane {

// Which part of the annotation canvas a view shows: everything, only the committed annotations (no
// editing overlay, keys or pointer), or only the editing overlay above another view's annotations.
enum class AnnotationCanvasLayerMode { combined, committedAnnotations, editingOverlay };

}
