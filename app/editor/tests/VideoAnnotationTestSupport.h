#pragma once

#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrovane::test {

inline Annotation annotationOfKind(Annotation::Kind kind)
{
    return { .id = Uuid::random(), .kind = std::move(kind), .color = { 1, 0, 0, 1 }, .lineWidth = 0.01 };
}

inline Annotation arrowAnnotation() { return annotationOfKind(Annotation::Arrow { { 0.1, 0.1 }, { 0.4, 0.4 } }); }
inline Annotation rectangleAnnotation() { return annotationOfKind(Annotation::Rectangle { { 0.5, 0.5 }, { 0.9, 0.8 } }); }
inline Annotation mosaicAnnotation() { return annotationOfKind(Annotation::Mosaic { { 0.2, 0.2 }, { 0.6, 0.6 } }); }
inline Annotation textAnnotation(std::string content = "Note")
{
    return annotationOfKind(Annotation::Text { .content = std::move(content), .position = { 0.3, 0.3 }, .fontSize = 0.05 });
}

// The annotation shown over the display range of the clips.
inline Annotation shownDuring(Annotation annotation, double start, double end, const std::vector<Clip>& clips,
    VideoAnnotationTiming::Entrance entrance = VideoAnnotationTiming::Entrance::automatic)
{
    annotation.videoTiming = VideoAnnotationTiming::fromDisplayRange({ start, end }, clips, entrance);
    return annotation;
}

// An editor on a video of the clips (one minute at normal speed unless given), paused at the start,
// with a clock and main queue the test turns.
struct VideoEditor {
    EditorSurroundings surroundings;
    std::vector<Clip> clips;
    std::shared_ptr<EditorViewModel> editor;

    explicit VideoEditor(std::vector<Annotation> annotations = {}, std::vector<Clip> videoClips = { clipOver(0, 60) },
        MediaKind mediaKind = MediaKind::video)
        : clips(std::move(videoClips))
    {
        Project project = annotatedProject(*surroundings.preferences.defaults, mediaKind, std::move(annotations));
        project.clips = clips;
        editor = surroundings.open(std::move(project));
    }

    EditorViewModel& operator*() const { return *editor; }
    EditorViewModel* operator->() const { return editor.get(); }

    void advance(double seconds)
    {
        surroundings.clock.advance(seconds);
        surroundings.executor.runUntilIdle();
    }

    // Speed 1 from 0: composition seconds are display seconds.
    double playhead() const { return *editor->playback().currentTime(); }
};

}
