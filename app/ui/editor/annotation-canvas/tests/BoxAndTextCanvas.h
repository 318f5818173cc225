#pragma once

#include "app/ui/editor/annotation-canvas/tests/CanvasOverEditor.h"

#include <vector>

namespace kestrovane::test {

// A canvas over a 300 × 200 content at its origin, holding a rectangle from (150, 100) to (270, 160)
// and a text at (30, 20); on a video both show from 0 to 10 seconds.
struct BoxAndTextCanvas : CanvasOverEditor {
    struct Options {
        MediaKind kind = MediaKind::screenshot;
        AnnotationCanvasInputs inputs = contentAtOrigin(300, 200);
        AnnotationCanvasRoutines routines;
        // A shown window paints the text, and the text's laid-out glyphs are kept from one test's
        // application to the next: a test that shows the window leaves the text out.
        bool withText = true;
    };

    Annotation text = annotationOfKind(Annotation::Text { .content = "Note", .position = normalised(30, 20), .fontSize = 0.05 });

    // A new editor and canvas in place of the last.
    void open(Options options)
    {
        std::vector<Annotation> annotations { box, text };
        if (options.kind == MediaKind::video)
            for (Annotation& annotation : annotations)
                annotation = shownDuring(annotation, 0, 10, clips());
        box = annotations[0];
        text = annotations[1];
        if (!options.withText)
            annotations.pop_back();
        openCanvas(std::move(annotations), options.kind, options.inputs, std::move(options.routines));
    }
    void open() { open(Options {}); }
};

}
