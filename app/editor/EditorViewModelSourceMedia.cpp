#include "app/editor/EditorViewModel.h"

namespace kestrovane {

void EditorViewModel::applySourceMediaMetrics(const EditorSourceMediaProbe::Metrics& metrics)
{
    sourceAspectRatio.set(metrics.aspectRatio);
    sourcePixelSize.set(metrics.size);
    hasAudioTrack.set(metrics.hasAudio);
    sourceMediaDurationSeconds = metrics.durationSeconds;
}

}
