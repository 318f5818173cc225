#include "app/capture/writer/SampleBufferWriter.h"

#include <cmath>
#include <utility>

namespace kestrovane {

void SampleBufferWriter::ingestDeviceVideoSampleBuffer(const CaptureSample& sampleBuffer)
{
    if (!sampleBuffer.holdsReadySamples())
        return;
    const MediaTime& p = sampleBuffer.presentationTime;
    if (!p.isValid() || !std::isfinite(p.seconds()))
        return;

    std::int64_t depth = 0;
    bool accepting = false;
    {
        std::lock_guard guard(m_sampleQueueLock);
        depth = queueDepthLocked();
        accepting = m_acceptingSamples;
    }
    {
        // No timing admission here: the device session's clock is the timeline.
        std::lock_guard guard(m_stateLock);
        auto& metrics = m_stateStore.metrics;
        ++metrics.receivedFrames;
        if (m_stateStore.state.kind == State::Kind::failed)
            return;
        if (!accepting) {
            ++metrics.rejectedAfterCaptureEnd;
            return;
        }
        if (depth >= m_maxQueueDepth) {
            ++metrics.droppedFrames;
            ++metrics.preRenderDroppedFrames;
            metrics.peakQueueDepth = std::max(metrics.peakQueueDepth, depth);
            return;
        }
    }

    const BgraFrame* image = sampleBuffer.frame && BgraFrameScaler::hasValidLayout(*sampleBuffer.frame) ? sampleBuffer.frame.get() : nullptr;
    if (!image)
        return;
    if (!m_pixelBufferPool)
        return failDeviceFrame(std::make_shared<SampleBufferWriterError>(SampleBufferWriterError::Kind::pixelBufferPipelineUnavailable));
    auto allocation = m_pixelBufferPool->allocateFrame();
    if (allocation.status != FrameAllocationStatus::success || !allocation.frame) {
        auto status = allocation.status == FrameAllocationStatus::success ? FrameAllocationStatus::allocationFailed : allocation.status;
        return failDeviceFrame(
            std::make_shared<SampleBufferWriterError>(SampleBufferWriterError::pixelBufferAllocationFailed(static_cast<std::int32_t>(status))));
    }
    applyRecordingColorMetadata(*allocation.frame, m_renderColorSpace);
    // Aspect-fit on black bars; a picture of the encoded size is copied as it is.
    if (!m_deviceScaler.letterbox(*image, *allocation.frame))
        return failDeviceFrame(std::make_shared<SampleBufferWriterError>(SampleBufferWriterError::Kind::pixelBufferPipelineUnavailable));

    const auto startsTimeline = enqueueRenderedFrame(std::move(allocation.frame), p.seconds(), false);
    if (!startsTimeline)
        return;
    if (*startsTimeline) {
        std::lock_guard guard(m_deviceAudioBufferLock);
        flushPendingDeviceAudioSampleBuffers();
    }
}

void SampleBufferWriter::failDeviceFrame(std::shared_ptr<const Error> error)
{
    // Unlike the screen path, the failed frame's time is not kept.
    std::lock_guard guard(m_stateLock);
    ++m_stateStore.metrics.droppedFrames;
    ++m_stateStore.metrics.preRenderDroppedFrames;
    if (m_stateStore.state.kind != State::Kind::failed)
        m_stateStore.state = State::failed(std::move(error));
}

void SampleBufferWriter::ingestDeviceAudioSampleBuffer(const AudioSampleBuffer& buffer)
{
    if (!buffer.dataIsReady() || buffer.frameCount() <= 0 || !m_audioInput)
        return;
    {
        std::lock_guard guard(m_stateLock);
        auto kind = m_stateStore.state.kind;
        if (kind != State::Kind::writing && kind != State::Kind::draining)
            return;
    }
    {
        std::lock_guard guard(m_deviceAudioBufferLock);
        if (!m_deviceAudioTimelineStarted) {
            m_pendingDeviceAudioSampleBuffers.push_back(buffer);
            if (m_pendingDeviceAudioSampleBuffers.size() > deviceAudioHoldLimit) {
                m_pendingDeviceAudioSampleBuffers.pop_front();
                std::lock_guard stateGuard(m_stateLock);
                ++m_stateStore.metrics.droppedAudioBuffers;
            }
            return;
        }
    }
    enqueueAudioSampleBuffer(buffer, AudioTrackKind::system, AudioClock::deviceSession);
}

void SampleBufferWriter::flushPendingDeviceAudioSampleBuffers()
{
    if (m_deviceAudioTimelineStarted)
        return;
    m_deviceAudioTimelineStarted = true;
    auto pending = std::exchange(m_pendingDeviceAudioSampleBuffers, {});
    for (const auto& buffer : pending)
        enqueueAudioSampleBuffer(buffer, AudioTrackKind::system, AudioClock::deviceSession);
}

}
