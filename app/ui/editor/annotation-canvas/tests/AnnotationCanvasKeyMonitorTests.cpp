#include "app/ui/editor/annotation-canvas/AnnotationCanvasKeyMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrovane::annotationCanvasKeyMonitorTests {

struct AnnotationCanvasKeyMonitorTest : ::testing::Test {
    int argc = 1;
    char name[40] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
};

TEST_F(AnnotationCanvasKeyMonitorTest, SwallowsOnlyWhatItsHandlerUsedAndOnlyInItsWindow)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    std::vector<int> asked;
    new AnnotationCanvasKeyMonitor([&](QKeyEvent& event) {
        asked.push_back(event.key());
        return event.key() == Qt::Key_A;
    }, &window);
    QWidget other;
    auto* otherField = new QLineEdit(&other);
    window.show();
    other.show();

    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_B);
    EXPECT_EQ(field->text(), "b");
    // Each press is asked about once.
    EXPECT_EQ(asked, (std::vector<int> { Qt::Key_A, Qt::Key_B }));

    QTest::keyClick(otherField, Qt::Key_A);
    EXPECT_EQ(otherField->text(), "a");
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(AnnotationCanvasKeyMonitorTest, StopsWatchingWhenItGoes)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* monitor = new AnnotationCanvasKeyMonitor([](QKeyEvent&) { return true; }, &window);
    window.show();
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), "");
    delete monitor;
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), "a");
}

}
