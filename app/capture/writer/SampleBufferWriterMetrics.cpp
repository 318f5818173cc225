#include "app/capture/writer/SampleBufferWriterMetrics.h"

#include "platform/text/FixedPointText.h"

namespace kestrovane {

namespace {

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

std::string flag(bool value)
{
    return value ? "true" : "false";
}

std::string secondsOrMissing(const MediaTime& time)
{
    return time.isValid() ? fixedPointText(time.seconds(), 3) : "n/a";
}

std::string driftOrMissing(double maximum, std::int64_t samples)
{
    return samples > 0 ? fixedPointText(maximum, 2) : "n/a";
}

}

std::string SampleBufferWriterMetrics::description() const
{
    std::string duration = firstPTS.isValid() && lastAppendedPTS.isValid() ? fixedPointText(lastAppendedPTS.seconds() - firstPTS.seconds(), 3) : "n/a";
    return "received=" + number(receivedFrames) + " enqueued=" + number(enqueuedFrames) + " appended=" + number(appendedFrames)
        + " idleCallbacks=" + number(idleFrameCallbacks)
        + " expectedNoFrame=" + number(expectedNoFrameCallbacks)
        + " unexpectedNoFrame=" + number(unexpectedNoFrameCallbacks)
        + " synthetic=" + number(syntheticFrames)
        + " dropped=" + number(droppedFrames) + " preRenderDropped=" + number(preRenderDroppedFrames)
        + " captureDropped=" + number(captureQueueDroppedFrames) + " captureSkipped=" + number(captureSkippedFrames)
        + " timingRejected=" + number(timingRejectedFrames) + " timestampFallbacks=" + number(videoTimestampFallbacks)
        + " rejectedAfterEnd=" + number(rejectedAfterCaptureEnd)
        + " firstPTS=" + secondsOrMissing(firstPTS) + "s lastPTS=" + secondsOrMissing(lastAppendedPTS) + "s duration=" + duration + "s"
        + " peakQueue=" + number(peakQueueDepth) + " peakRSS=" + number(peakRSSMB) + "MB writerStatus=" + number(writerStatus)
        + " audioBuffersAppended=" + number(appendedAudioBuffers) + " audioBuffersDropped=" + number(droppedAudioBuffers)
        + " audioTimingRejected=" + number(audioTimingRejectedBuffers)
        + " audioBeforeVideoStart=" + number(audioBuffersBeforeVideoStart)
        + " displayPTSDriftMax=" + driftOrMissing(maxDisplayTimePTSDriftMS, displayTimePTSDriftSampleCount) + "ms"
        + " displayCallbackHostDriftMax=" + driftOrMissing(maxDisplayToCallbackHostDriftMS, displayToCallbackHostDriftSampleCount) + "ms"
        + " finished=" + flag(finishWritingSucceeded) + " stopCaptureTimedOut=" + flag(stopCaptureTimedOut)
        + " drainWait=" + fixedPointText(drainWaitSeconds, 3) + "s";
}

}
