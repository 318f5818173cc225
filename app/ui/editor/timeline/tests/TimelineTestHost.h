#pragma once

#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/timeline/TimelineBindings.h"
#include "app/ui/editor/timeline/TimelineLayoutMetrics.h"
#include "app/ui/editor/timeline/TimelineView.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace kestrovane::test {

// The clips laid end to end in composition time, as the editor keeps them.
inline std::vector<Clip> laidOut(std::vector<Clip> clips)
{
    double start = 0;
    for (auto& clip : clips) {
        clip.startTime = start;
        start += clip.sourceEnd - clip.sourceStart;
        clip.endTime = start;
    }
    return clips;
}

// A timeline over a real editor of a video, as the editor layout hosts it: the bindings, the host's
// height for the rows shown, and the viewport widths the timeline reported.
struct TimelineTestHost {
    VideoEditor video;
    TimelineBindings bindings;
    std::vector<double> reportedViewportWidths;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TimelineView* timeline = nullptr;

    explicit TimelineTestHost(std::vector<Annotation> annotations = {}, std::vector<Clip> clips = { clipOver(0, 60) }, int width = 1224)
        : video(std::move(annotations), std::move(clips))
    {
        window->resize(width, 400);
        timeline = new TimelineView(video.editor, bindings, [this](double width) { reportedViewportWidths.push_back(width); },
            TimelineConfiguration {}, window.get());
        timeline->setGeometry(0, 0, width, static_cast<int>(hostHeight()));
    }

    // The height the editor layout gives the timeline for the rows now shown.
    double hostHeight() const
    {
        const auto& editor = *video.editor;
        std::optional<int> rows;
        if (editor.annotations().isVideoAnnotationLaneVisible())
            rows = editor.annotations().videoAnnotationChipLayout().rowCount;
        return timelineHostHeight(timeline ? timeline->configuration() : TimelineConfiguration {}, rows,
            *editor.captions().transcriptSession().isCaptionMode);
    }

    void fitHeight() { timeline->resize(timeline->width(), static_cast<int>(hostHeight())); }
};

}
