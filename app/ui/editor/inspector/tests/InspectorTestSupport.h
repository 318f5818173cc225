#pragma once

#include "app/editor/tests/AutoZoomTestSupport.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "platform/exec/WorkerPool.h"
#include "tests/support/ScreenshotFolder.h"

#include <QApplication>
#include <QThread>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kestrovane::test {

// Qt takes the first thread that asks for its thread data as the main one; the program's own thread
// asks before any test, so a test whose worker touches Qt first does not move the applications of the
// later tests (and their animation timers) off the thread they run on.
inline const bool inspectorTestsClaimQtMainThread = QThread::currentThread() != nullptr;

// The application every panel test runs in, and the same with the animations stepped by hand.
using InspectorTest = KitTest;
using SteppedInspectorTest = SteppedKitTest;

// A window of the inspector's width over an editor of a one-minute video, for the inspector's panels.
struct InspectorWindow {
    VideoEditor video { {}, { clipOver(0, 60) } };
    EditorViewModel& editor = *video.editor;
    ManualClock hapticsClock;
    DSHaptics haptics { hapticsClock, [](DSHaptics::Pattern) {} };
    // The panels' picture and mesh work, finished before the application of the test goes.
    WorkerPool swatchPool { 1, "inspector swatches" };
    QWidget window;

    explicit InspectorWindow(MediaKind kind = MediaKind::video)
        : video({}, { clipOver(0, 60) }, kind)
    {
        window.resize(312, 760);
        KestrovaneAppearance::hostingView(&window);
    }

    LiquidControlServices services() { return { .haptics = &haptics, .executor = &video.surroundings.executor }; }

    // Changes the project as a file opened with it would hold it, without an undo step.
    void changeProject(const std::function<void(Project&)>& change)
    {
        auto project = *editor.project;
        change(project);
        editor.project.set(project);
        settle();
    }

    // Puts the panel in the window at the inspector's width and shows it.
    void show(QWidget& panel)
    {
        panel.setParent(&window);
        panel.setGeometry(8, 8, 296, 744);
        window.show();
        settle();
    }

    // The name of the step Undo would undo, as filed now.
    std::string undoName() const { return editor.canUndo() ? editor.undoActionName() : ""; }
    // The same once a burst of setting changes has been filed after its pause.
    std::string filedUndoName()
    {
        video.advance(0.4);
        settle();
        return undoName();
    }

    void settle()
    {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            video.surroundings.executor.runUntilIdle();
        }
    }

    // A drag on a slider from one fraction of its width to another, with a stop on the way.
    void drag(LiquidPillSlider& slider, double from, double to, const std::function<void()>& during = {})
    {
        const auto at = [&slider](double fraction) { return QPoint(int(slider.width() * fraction), slider.height() / 2); };
        QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, at(from));
        for (const double fraction : { (from + to) / 2, to }) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at(fraction)), slider.mapToGlobal(QPointF(at(fraction))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&slider, &move);
            settle();
        }
        if (during)
            during();
        QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, at(to));
        settle();
    }
};

inline void saveInspectorScreenshot(QWidget& widget, const std::string& name)
{
    const auto folder = test::screenshotFolder() / "inspector";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / (name + ".png")).string())));
}

}
