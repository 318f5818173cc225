#include "app/capture/geometry/WindowCornerRadiusProbe.h"
#include "app/capture/input/RecordingInputSidecars.h"
#include "app/capture/ScreenRecorder.h"

namespace kestrovane {

void ScreenRecorder::beginInputSidecar(const std::filesystem::path& segmentURL)
{
    assertOnMainThread();
    const auto& filter = m_captureTarget.contentFilter();
    const bool isWindowFilter = filter && filter->style == CaptureContentFilter::Style::window;
    m_inputSidecars->begin(segmentURL,
        {
            // A cropped window is recorded like an area.
            .isWindowCapture = isWindowFilter && !m_captureTarget.windowSourceRect(),
            .preservesAlpha = m_recordingStateStore->activeRecordingPreservesAlpha,
            .pixelScale = filter ? filter->pointPixelScale : 2.0,
            .windowCornerRadius = WindowCornerRadiusProbe::measuredValue(),
        },
        m_recordingOutputSession->segmentTimings);
}

void ScreenRecorder::closeInputSidecar()
{
    assertOnMainThread();
    m_inputSidecars->close(m_recordingOutputSession->segmentTimings);
}

}
