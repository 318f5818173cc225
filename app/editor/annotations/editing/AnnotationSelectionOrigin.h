#pragma once

namespace kestrovane {

// How the single annotation selection came about. Only a click on the annotation canvas is `canvas`;
// chips, creation, undo and automation select as `placed`, and every change of the selection starts
// from `placed` again.
enum class AnnotationSelectionOrigin {
    canvas,
    placed,
};

}
