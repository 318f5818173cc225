#pragma once

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/annotation-canvas/tests/ContentAtOrigin.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrovane::test {

// A canvas over a 300 × 200 content at its origin, holding a rectangle from (150, 100) to (270, 160)
// and a text at (30, 20); on a video both show from 0 to 10 seconds.
struct BoxAndTextCanvas : ::testing::Test {
    struct Options {
        MediaKind kind = MediaKind::screenshot;
        AnnotationCanvasInputs inputs = contentAtOrigin(300, 200);
        AnnotationCanvasRoutines routines;
        // A shown window paints the text, and the text's laid-out glyphs are kept from one test's
        // application to the next: a test that shows the window leaves the text out.
        bool withText = true;
    };

    static Point normalised(double x, double y) { return { x / 300, y / 200 }; }

    int argc = 1;
    char name[32] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    Annotation box = annotationOfKind(Annotation::Rectangle { normalised(150, 100), normalised(270, 160) });
    Annotation text = annotationOfKind(Annotation::Text { .content = "Note", .position = normalised(30, 20), .fontSize = 0.05 });
    std::unique_ptr<VideoEditor> editor;
    QWidget window;
    AnnotationCanvasView* canvas = nullptr;

    // A new editor and canvas in place of the last.
    void open(Options options)
    {
        delete canvas;
        const std::vector<Clip> clips { clipOver(0, 60) };
        std::vector<Annotation> annotations { box, text };
        if (options.kind == MediaKind::video)
            for (Annotation& annotation : annotations)
                annotation = shownDuring(annotation, 0, 10, clips);
        box = annotations[0];
        text = annotations[1];
        if (!options.withText)
            annotations.pop_back();
        editor = std::make_unique<VideoEditor>(annotations, clips, options.kind);
        canvas = new AnnotationCanvasView(editor->editor, options.inputs, &window, std::move(options.routines));
        canvas->setGeometry(0, 0, 300, 200);
        window.resize(300, 200);
    }
    void open() { open(Options {}); }

    EditorViewModel& model() const { return **editor; }
    EditorAnnotations& annotations() const { return model().annotations(); }
    const std::vector<Annotation>& stored() const { return model().project->annotations; }
};

}
