#include "app/editor/EditorViewModel.h"
#include "app/editor/timeline/EditorTimelineModel.h"

namespace kestrovane {

void EditorViewModel::applySourceMediaMetrics(const EditorSourceMediaProbe::Metrics& metrics)
{
    sourceAspectRatio.set(metrics.aspectRatio);
    sourcePixelSize.set(metrics.size);
    hasAudioTrack.set(metrics.hasAudio);
    m_timeline->noteSourceMediaDuration(metrics.durationSeconds);
}

}
