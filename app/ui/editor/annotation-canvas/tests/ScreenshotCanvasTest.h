#pragma once

#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/annotation-canvas/tests/ContentAtOrigin.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace kestrovane::test {

// Normalised rectangles agree to within rounding.
inline void expectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}


// A canvas over an empty screenshot editor whose content is the canvas: 300 × 200 unless a test says
// otherwise.
struct ScreenshotCanvasTest : ::testing::Test {
    explicit ScreenshotCanvasTest(double width = 300, double height = 200)
        : canvas(new AnnotationCanvasView(editor.editor, contentAtOrigin(width, height), &window, {}))
    {
    }

    int argc = 1;
    char name[32] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    VideoEditor editor { {}, { clipOver(0, 60) }, MediaKind::screenshot };
    QWidget window;
    AnnotationCanvasView* canvas;
};

}
