#include "app/capture/writer/SampleBufferWriter.h"

#include "app/capture/writer/SampleBufferFinishWritingContinuationBox.h"

#include <cassert>
#include <cmath>

namespace kestrovane {

namespace {

// One frame at 60 frames per second: how long the last picture lasts at least.
const MediaTime repeatedFrameDuration = MediaTime::make(1, 60);

std::shared_ptr<const Error> finishWriterError(SampleBufferWriterError::Kind kind)
{
    return std::make_shared<SampleBufferWriterError>(kind);
}

}

struct SampleBufferWriter::FinishRun {
    std::shared_ptr<SampleBufferWriter> self;
    double timeoutSeconds = 0;
    std::optional<double> captureEnd;
    std::stop_token cancellation;
    FinishCompletion completion;
    std::shared_ptr<const Error> earlierFailure;
    double hostStart = 0;
    double drainStart = 0;
    bool terminalFrameTried = false;
    std::optional<MediaTime> sessionEnd;
    bool drainingCompleted = false;
};

void SampleBufferWriter::notifyCaptureEnded()
{
    {
        std::lock_guard guard(m_sampleQueueLock);
        m_acceptingSamples = false;
    }
    {
        std::lock_guard guard(m_stateLock);
        if (m_stateStore.state.kind != State::Kind::failed)
            m_stateStore.state = { State::Kind::draining, nullptr };
    }
    sampleMemory();
}

void SampleBufferWriter::finishWriting(double timeoutSeconds, std::optional<double> captureEndHostTimeSeconds, std::stop_token cancellation,
    FinishCompletion completion)
{
    // The drain and finishing steps wait for the writer queue.
    assert(!m_writerQueue.isCurrent());
    auto refuse = [&] {
        m_executor.post([completion = std::move(completion)] { completion(finishWriterError(SampleBufferWriterError::Kind::notWriting)); });
    };
    if (!m_writer || !m_videoInput)
        return refuse();
    State state = this->state();
    if (state.kind != State::Kind::draining && state.kind != State::Kind::failed)
        return refuse();

    auto run = std::make_shared<FinishRun>();
    run->self = shared_from_this();
    run->timeoutSeconds = timeoutSeconds;
    run->cancellation = std::move(cancellation);
    run->completion = std::move(completion);
    if (state.kind == State::Kind::failed)
        run->earlierFailure = state.error;
    {
        // A system sleep ended the capture no later than its mark.
        std::lock_guard guard(m_sampleQueueLock);
        auto sleepMark = m_systemSleepCaptureEndHostTimeSeconds;
        if (sleepMark)
            run->captureEnd = captureEndHostTimeSeconds && std::isfinite(*captureEndHostTimeSeconds) && *captureEndHostTimeSeconds < *sleepMark
                ? *captureEndHostTimeSeconds
                : *sleepMark;
        else
            run->captureEnd = captureEndHostTimeSeconds;
    }
    run->drainStart = m_hostClock.continuousNow();
    run->hostStart = m_hostClock.hostNow();
    continueDraining(std::move(run));
}

void SampleBufferWriter::continueDraining(std::shared_ptr<FinishRun> run)
{
    if (!(m_hostClock.hostNow() < run->hostStart + drainWindowSeconds))
        return finishAfterDraining(std::move(run));
    bool drained = false;
    m_writerQueue.sync([&] { drained = drainStep(*run); });
    if (drained) {
        run->drainingCompleted = true;
        return finishAfterDraining(std::move(run));
    }
    // The pause holds after a cancellation too: the drain keeps its pace instead of spinning on the
    // writer queue until the window closes.
    m_executor.postAfter(drainPollIntervalSeconds, [run] { run->self->continueDraining(run); });
}

bool SampleBufferWriter::drainStep(FinishRun& run)
{
    drainAvailableSamples();
    if (!hasPendingDrainWork() && !run.terminalFrameTried) {
        run.terminalFrameTried = true;
        run.sessionEnd = enqueueTerminalScreenFrame(run.captureEnd);
        drainAvailableSamples();
    }
    return !hasPendingDrainWork();
}

void SampleBufferWriter::finishAfterDraining(std::shared_ptr<FinishRun> run)
{
    {
        std::lock_guard guard(m_stateLock);
        m_stateStore.metrics.drainWaitSeconds = m_hostClock.continuousNow() - run->drainStart;
    }
    m_writerQueue.sync([&] {
        drainAvailableSamples();
        bool finishing = false;
        {
            std::lock_guard guard(m_stateLock);
            if (m_stateStore.state.kind != State::Kind::failed)
                m_stateStore.state = { State::Kind::finishing, nullptr };
            finishing = m_stateStore.state.kind == State::Kind::finishing;
        }
        if (run->drainingCompleted && run->sessionEnd && finishing && writerIsHealthy()) {
            m_writer->endSession(*run->sessionEnd);
            std::lock_guard guard(m_stateLock);
            m_stateStore.metrics.sessionEndPTS = *run->sessionEnd;
        }
        markInputsAsFinished();
    });
    auto cancellation = run->cancellation;
    finishAssetWriter(run->timeoutSeconds, std::move(cancellation),
        [run](std::shared_ptr<const Error> failure) { run->self->completeFinish(run, std::move(failure)); });
}

void SampleBufferWriter::completeFinish(std::shared_ptr<FinishRun> run, std::shared_ptr<const Error> assetWriterFailure)
{
    auto completion = std::move(run->completion);
    run->self.reset();
    if (assetWriterFailure) {
        {
            std::lock_guard guard(m_stateLock);
            auto& metrics = m_stateStore.metrics;
            metrics.writerStatus = static_cast<std::int64_t>(m_writer->status());
            auto error = m_writer->error();
            metrics.writerError = error ? error : assetWriterFailure;
            m_stateStore.state = State::failed(assetWriterFailure);
        }
        return completion(assetWriterFailure);
    }

    std::int64_t memory = residentMemoryMB();
    try {
        auto metadata = loadOutputVideoMetadata(m_outputURL);
        if (metadata && metadata->durationSeconds && std::isfinite(*metadata->durationSeconds) && *metadata->durationSeconds >= 0) {
            std::lock_guard guard(m_stateLock);
            m_stateStore.metrics.completedVideoDurationSeconds = metadata->durationSeconds;
        }
    } catch (const Error&) {
        // Only the duration is missing then; the file itself is complete.
    }

    MediaWriterStatus status = m_writer->status();
    std::shared_ptr<const Error> error = m_writer->error();
    std::shared_ptr<const Error> reported;
    FinishOutcome outcome;
    {
        std::lock_guard guard(m_stateLock);
        auto& store = m_stateStore;
        reported = run->earlierFailure;
        if (!reported && store.state.kind == State::Kind::failed)
            reported = store.state.error;
        store.metrics.writerStatus = static_cast<std::int64_t>(status);
        store.metrics.writerError = error;
        store.metrics.peakRSSMB = std::max(store.metrics.peakRSSMB, memory);
        bool completed = status == MediaWriterStatus::completed;
        if (reported && completed) {
            store.state = { State::Kind::finished, nullptr };
            outcome = SampleBufferWriterFinishResult { SampleBufferWriterFinishResult::CompletedWithPartialFailure { reported } };
        } else if (reported) {
            outcome = reported;
        } else if (completed) {
            store.state = { State::Kind::finished, nullptr };
            store.metrics.finishWritingSucceeded = true;
            outcome = SampleBufferWriterFinishResult { SampleBufferWriterFinishResult::Completed {} };
        } else {
            auto failure = error ? error : finishWriterError(SampleBufferWriterError::Kind::finishWritingFailed);
            store.state = State::failed(failure);
            outcome = failure;
        }
    }
    completion(std::move(outcome));
}

std::optional<MediaTime> SampleBufferWriter::enqueueTerminalScreenFrame(std::optional<double> captureEndHostTimeSeconds)
{
    if (!captureEndHostTimeSeconds || !std::isfinite(*captureEndHostTimeSeconds) || state().kind != State::Kind::draining || !writerIsHealthy()
        || !m_lastAppendedFrame)
        return std::nullopt;
    const QueuedScreenFrame last = *m_lastAppendedFrame;
    MediaTime lastTime = outputPTS(last.hostTimeSeconds);
    MediaTime captureEnd = outputPTS(*captureEndHostTimeSeconds);
    // Compared on the output timeline: a frame's host time has been through the stream's own time
    // base, so a capture end at the last frame can read a nanosecond before it as a raw double.
    if (MediaTime::compare(captureEnd, lastTime) < 0)
        return std::nullopt;
    MediaTime oneFrameLater = lastTime + repeatedFrameDuration;
    MediaTime sessionEnd = MediaTime::compare(captureEnd, oneFrameLater) > 0 ? captureEnd : oneFrameLater;
    MediaTime terminal = sessionEnd - repeatedFrameDuration;
    if (MediaTime::compare(terminal, lastTime) > 0) {
        double hostTime = last.hostTimeSeconds + (terminal - lastTime).seconds();
        {
            std::lock_guard guard(m_sampleQueueLock);
            enqueueFrame(last.buffer, hostTime, true);
        }
        std::lock_guard guard(m_stateLock);
        ++m_stateStore.metrics.enqueuedFrames;
        m_stateStore.metrics.peakQueueDepth = std::max<std::int64_t>(m_stateStore.metrics.peakQueueDepth, 1);
    }
    return sessionEnd;
}

void SampleBufferWriter::finishAssetWriter(double timeoutSeconds, std::stop_token cancellation, std::function<void(std::shared_ptr<const Error>)> done)
{
    double seconds = std::isnan(timeoutSeconds) ? 1.0 : std::max(timeoutSeconds, 1.0);
    seconds = std::round(seconds * 1e9) / 1e9;

    // The waiting side: resumed once, on the executor, where the cancellation handler is removed.
    struct Waiting {
        std::optional<std::stop_callback<std::function<void()>>> cancellationHandler;
        std::function<void(std::shared_ptr<const Error>)> done;
    };
    auto box = std::make_shared<SampleBufferFinishWritingContinuationBox>();
    auto waiting = std::make_shared<Waiting>();
    waiting->done = std::move(done);
    // Weak: the box holds the waiting side until it completes, so a strong hold here would be a cycle.
    std::weak_ptr<SampleBufferFinishWritingContinuationBox> weakBox = box;
    waiting->cancellationHandler.emplace(std::move(cancellation), std::function<void()>([weakBox] {
        if (auto box = weakBox.lock())
            box->complete(finishWriterError(SampleBufferWriterError::Kind::cancelled));
    }));
    auto resume = [&executor = m_executor, waiting](std::shared_ptr<const Error> result) {
        executor.post([waiting, result = std::move(result)] {
            waiting->cancellationHandler.reset();
            auto done = std::move(waiting->done);
            done(result);
        });
    };
    if (!box->setContinuation(resume))
        return;
    box->setTimeoutTask(m_executor.postAfter(seconds, [box] { box->complete(finishWriterError(SampleBufferWriterError::Kind::finishWritingTimedOut)); }));
    SampleBufferFinishWritingAssetWriterBox writerBox { m_writer.get() };
    m_writer->finishWriting([box, writerBox, weakSelf = weak_from_this()] {
        // The writer outlives the wait; once it is gone nobody waits for this answer.
        if (auto self = weakSelf.lock())
            box->complete(writerBox.completionResult());
    });
}

void SampleBufferWriter::markInputsAsFinished()
{
    for (MediaWriterInput* input : { static_cast<MediaWriterInput*>(m_videoInput), static_cast<MediaWriterInput*>(m_audioInput),
             static_cast<MediaWriterInput*>(m_microphoneInput) }) {
        if (input)
            input->markAsFinished();
    }
}

void SampleBufferWriter::cancelWriting()
{
    assert(!m_writerQueue.isCurrent());
    {
        std::lock_guard guard(m_sampleQueueLock);
        m_acceptingSamples = false;
    }
    m_writerQueue.sync([this] {
        {
            std::lock_guard guard(m_sampleQueueLock);
            m_sampleQueue.clear();
            m_deferredFrame.reset();
            m_inFlightDequeuedCount = 0;
            m_firstQueuedHostTimeSeconds.reset();
            m_lastEnqueuedHostTimeSeconds.reset();
        }
        m_lastAppendedFrame.reset();
        m_videoPixelBufferAdaptor = nullptr;
        markInputsAsFinished();
        if (m_writer)
            m_writer->cancelWriting();
        std::lock_guard guard(m_stateLock);
        m_stateStore.state = State::failed(finishWriterError(SampleBufferWriterError::Kind::cancelled));
    });
}

}
