// The timeline over an editor of a one-minute video in two clips of 30 s with a few zoom spans and timed
// annotations, in a window of its own, for looking at it and driving it by hand under a display server
// (xdotool): scrub on the ruler or the track, drag the playhead handle, zoom with Ctrl+= and Ctrl+-,
// fit the selection with Ctrl+0, delete it with Delete, Ctrl+wheel to zoom about the pointer and the
// wheel to pan. Not part of the application. Options: --captions (caption mode over a few captions:
// click, double-click or walk them with the arrow keys, drag the selected one's edges), --zoom <factor>,
// --offset <points>, --select-clip <index>, --select-span <index>, --print-layout (where each named
// widget lies on the screen once the window is shown), --clip-bars (the clips trimmed a little so there
// is media to restore: drag the bars' edges, open the speed popover, right-click a bar for its menu),
// --split-mode (split mode on: the scissors over the track, a click splits). Each clip change is
// printed as "clip <index> <start> <end> <speed>", each seek as "seek <display time>",
// each change of zoom or offset as "zoom <factor> offset <points>".
#include "app/editor/zoom/EditorZoom.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/ui/editor/timeline/tests/TimelineTestHost.h"
#include "app/editor/timeline/EditorTimelineModel.h"


#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/tests/GalleryLayout.h"

#include <QApplication>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace kestrovane {
namespace {

std::vector<ZoomSpan> sampleZoomSpans()
{
    std::vector<ZoomSpan> spans(2);
    spans[0].id = Uuid::random();
    spans[0].startTime = 6;
    spans[0].endTime = 14;
    spans[0].zoomLevel = 2;
    spans[1].id = Uuid::random();
    spans[1].startTime = 33;
    spans[1].endTime = 41;
    spans[1].zoomLevel = 3.5;
    return spans;
}

// Wheel input over the timeline, standing in for its viewport input in this gallery: Ctrl and the wheel
// zoom about the pointer, the wheel alone pans.
class WheelInput final : public QObject {
public:
    explicit WheelInput(TimelineView& timeline)
        : m_timeline(timeline)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || !watched->isWidgetType()
            || static_cast<QWidget*>(watched)->window() != m_timeline.window())
            return false;
        const auto& wheel = static_cast<const QWheelEvent&>(*event);
        const double steps = (wheel.angleDelta().y() + wheel.angleDelta().x()) / 120.0;
        if (wheel.modifiers().testFlag(Qt::ControlModifier)) {
            const double x = m_timeline.mapFromGlobal(wheel.globalPosition()).x() - m_timeline.configuration().sidePadding;
            m_timeline.onMagnify(steps * 0.18, x);
        } else {
            m_timeline.onPan(-steps * 60);
        }
        return true;
    }

private:
    TimelineView& m_timeline;
};

}
}

int main(int argc, char** argv)
{
    using namespace kestrovane;
    using namespace kestrovane::test;
    QApplication application(argc, argv);
    bool printsLayout = false;
    bool captions = false;
    double zoom = 1;
    double offset = 0;
    int selectedClip = -1;
    int selectedSpan = -1;
    bool clipBars = false;
    bool splitMode = false;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--print-layout") == 0)
            printsLayout = true;
        else if (std::strcmp(argv[index], "--captions") == 0)
            captions = true;
        else if (std::strcmp(argv[index], "--zoom") == 0 && index + 1 < argc)
            zoom = std::atof(argv[++index]);
        else if (std::strcmp(argv[index], "--offset") == 0 && index + 1 < argc)
            offset = std::atof(argv[++index]);
        else if (std::strcmp(argv[index], "--select-clip") == 0 && index + 1 < argc)
            selectedClip = std::atoi(argv[++index]);
        else if (std::strcmp(argv[index], "--select-span") == 0 && index + 1 < argc)
            selectedSpan = std::atoi(argv[++index]);
        else if (std::strcmp(argv[index], "--clip-bars") == 0)
            clipBars = true;
        else if (std::strcmp(argv[index], "--split-mode") == 0)
            splitMode = true;
    }

    std::vector<Clip> clips = laidOut({ clipOver(0, 30), clipOver(30, 60) });
    if (clipBars) {
        clips[0].sourceEnd = 27;
        clips[1].sourceStart = 33;
        clips[1].speedMultiplier = 1.5;
        clips = laidOut(clips);
    }
    TimelineTestHost host({ shownDuring(arrowAnnotation(), 8, 20, clips), shownDuring(textAnnotation(), 12, 30, clips),
                              shownDuring(rectangleAnnotation(), 44, 52, clips) },
        clips);
    auto& editor = *host.video.editor;
    auto project = *editor.project;
    project.zoomSpans = sampleZoomSpans();
    if (captions)
        project.transcript = documentOf({ testSegment("Welcome to the demo", 1, 3.5), testSegment("Here is the timeline", 4, 7),
            testSegment("Captions sit on a lane of their own", 8, 12.5), testSegment("Across the cut", 26, 35), testSegment("The end", 50, 52) });
    editor.project.set(project);
    editor.captions().transcriptSession().isCaptionMode.set(captions);
    host.bindings.setZoomScale(zoom);
    host.bindings.setContentOffsetX(offset);
    if (selectedClip >= 0 && selectedClip < static_cast<int>(clips.size()))
        editor.timeline().selectedClipId().set(clips[static_cast<std::size_t>(selectedClip)].id);
    if (selectedSpan >= 0 && selectedSpan < static_cast<int>(project.zoomSpans.size()))
        editor.zoom().selectedZoomSpanId().set(project.zoomSpans[static_cast<std::size_t>(selectedSpan)].id);
    const auto printZoom = [&](double) {
        std::printf("zoom %.3f offset %.1f\n", host.bindings.zoomScale(), host.bindings.contentOffsetX());
        std::fflush(stdout);
    };
    const auto zoomed = host.bindings.zoomScaleChanged().connect(printZoom);
    const auto scrolled = host.bindings.contentOffsetXChanged().connect(printZoom);
    WheelInput wheelInput(*host.timeline);
    application.installEventFilter(&wheelInput);
    const auto seeks = editor.playback().currentTime().changes().connect([&](double) {
        QTimer::singleShot(0, [&] {
            std::printf("seek %.3f\n", host.timeline->metrics().playheadTime);
            std::fflush(stdout);
        });
    });

    editor.timeline().isSplitModeEnabled().set(splitMode);
    const auto clipChanges = editor.project.changes().connect([](const Project& project) {
        for (std::size_t index = 0; index < project.clips.size(); ++index) {
            const Clip& clip = project.clips[index];
            std::printf("clip %zu %.3f %.3f %.2f\n", index, clip.sourceStart, clip.sourceEnd, clip.speedMultiplier);
        }
        std::fflush(stdout);
    });

    host.window->setObjectName("timelineGallery");
    host.window->setWindowTitle("Timeline");
    host.window->setStyleSheet("QWidget#timelineGallery { background: #1c1c1e; }");
    KestrovaneAppearance::hostingView(host.window.get());
    host.fitHeight();
    host.window->resize(host.timeline->width(), host.timeline->height() + 160);
    host.timeline->move(0, 20);
    host.window->move(40, 40);
    host.window->show();

    // The editor's own queue runs on its manual clock; it is served from the Qt loop.
    QTimer executorTurns;
    QObject::connect(&executorTurns, &QTimer::timeout, [&] { host.video.surroundings.executor.runUntilIdle(); });
    executorTurns.start(16);
    if (printsLayout)
        QTimer::singleShot(300, [&] { printLayout(*host.window); });
    return application.exec();
}
