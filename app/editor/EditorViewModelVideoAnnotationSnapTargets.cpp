#include "app/editor/EditorViewModel.h"

#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/model/captions/CaptionTimelineMappingError.h"

namespace kestrovane {

// While playback runs the playhead moves under the drag, so it is no place to snap to.
std::vector<VideoAnnotationSnapTarget> EditorViewModel::videoAnnotationSnapTargets(const std::unordered_set<Uuid>& excluding) const
{
    const std::optional<double> playhead = *isPlaying ? std::nullopt : std::optional(playbackDisplayTime());
    return VideoAnnotationSnapping::targets(playhead, project->clips, project->zoomSpans, videoAnnotationClickMarkers(),
        project->annotations, videoAnnotationCaptionEdges(), excluding);
}

// Captions are snap points only while they are shown or being edited; captions that cannot be laid on
// the timeline give none.
std::vector<double> EditorViewModel::videoAnnotationCaptionEdges() const
{
    if (!project->transcript || (!project->captionsEnabled && !*m_captions->transcriptSession().isCaptionMode))
        return {};
    std::vector<TranscriptCaptionCue> cues;
    try {
        cues = m_captions->makeTranscriptCaptionCues();
    } catch (const CaptionTimelineMappingError&) {
        return {};
    }
    std::vector<double> edges;
    edges.reserve(cues.size() * 2);
    for (const auto& cue : cues) {
        edges.push_back(cue.displayRange.start());
        edges.push_back(cue.displayRange.end());
    }
    return edges;
}

}
