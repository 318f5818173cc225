#pragma once

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/annotation-canvas/tests/ContentAtOrigin.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrovane::test {

// The content of a canvas over an editor is 300 × 200 points at the canvas's origin: a normalised point
// is (x / 300, y / 200).
inline Point normalised(double x, double y) { return { x / 300, y / 200 }; }

// A real editor over a minute-long clip and a canvas over its 300 × 200 content, both made anew by each
// `openCanvas`.
struct CanvasOverEditor : ::testing::Test {
    int argc = 1;
    char name[32] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    // Its box is (150, 100) to (270, 160).
    Annotation box = annotationOfKind(Annotation::Rectangle { normalised(150, 100), normalised(270, 160) });
    std::unique_ptr<VideoEditor> editor;
    QWidget window;
    AnnotationCanvasView* canvas = nullptr;

    static std::vector<Clip> clips() { return { clipOver(0, 60) }; }

    void openCanvas(std::vector<Annotation> annotations, MediaKind kind, const AnnotationCanvasInputs& inputs, AnnotationCanvasRoutines routines)
    {
        delete canvas;
        canvas = nullptr;
        editor = std::make_unique<VideoEditor>(std::move(annotations), clips(), kind);
        canvas = new AnnotationCanvasView(editor->editor, inputs, &window, std::move(routines));
        canvas->setGeometry(0, 0, 300, 200);
        window.resize(300, 200);
    }

    EditorViewModel& model() const { return **editor; }
    EditorAnnotations& annotations() const { return model().annotations(); }
    const std::vector<Annotation>& stored() const { return model().project->annotations; }
};

}
