#include "platform/capture/PortalCaptureStream.h"

#include "platform/capture/CaptureStreamLifecycle.h"
#include "platform/capture/CaptureStreamOutputs.h"
#include "platform/capture/PipeWireFrameStream.h"
#include "platform/capture/ScreenCastCursorFeed.h"

#include <cmath>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace kestrovane {

struct PortalCaptureStream::State {
    State(CaptureContentFilter contentFilter, CaptureStreamConfiguration streamConfiguration, StopHandler didStopWithError, Environment streamEnvironment)
        : filter(std::move(contentFilter))
        , configuration(std::move(streamConfiguration))
        , environment(std::move(streamEnvironment))
        , lifecycle(configuration.queueDepth, std::move(didStopWithError))
    {
    }

    CaptureContentFilter filter;
    CaptureStreamConfiguration configuration;
    Environment environment;
    CaptureStreamLifecycle lifecycle;
    // Guarded by the lifecycle's mutex: what ended the stream from the PipeWire or the sound side, and,
    // until the stream runs, the newest picture, which goes out with the started callback.
    std::optional<CaptureStreamError> failure;
    bool delivering = false;
    // The PipeWire side counts a picture as taken before its handler has run, so the stream may run
    // before the first picture is here: the first one delivered is then the started one.
    bool firstDelivered = false;
    std::optional<PipeWireFrame> waitingFirst;
    // Set before the start's completion: the portal draws the pointer in.
    std::atomic<bool> cursorEmbedded = false;

    void fail(const CaptureStreamError& error)
    {
        {
            std::lock_guard guard(lifecycle.mutex());
            if (!failure)
                failure = error;
        }
        lifecycle.wake();
    }

    // An area's part of the cast's pictures, in their pixels.
    std::optional<PipeWireFrameStream::Crop> crop() const
    {
        if (!configuration.sourceRect)
            return std::nullopt;
        const double scale = filter.pointPixelScale > 0 ? filter.pointPixelScale : 1;
        const Rect& area = *configuration.sourceRect;
        return PipeWireFrameStream::Crop { static_cast<int>(std::lround(area.x * scale)), static_cast<int>(std::lround(area.y * scale)),
            static_cast<int>(std::lround(area.width * scale)), static_cast<int>(std::lround(area.height * scale)) };
    }

    void run(Completion started);
    void deliver(PipeWireFrame);
    void deliverLocked(PipeWireFrame, bool first);
    std::optional<CaptureStreamError> waitForEnd(ScreenCastSession&);
};

PortalCaptureStream::PortalCaptureStream(CaptureContentFilter filter, CaptureStreamConfiguration configuration, StopHandler didStopWithError,
    Environment environment)
    : m_state(std::make_shared<State>(std::move(filter), std::move(configuration), std::move(didStopWithError), std::move(environment)))
{
}

PortalCaptureStream::~PortalCaptureStream()
{
    m_state->lifecycle.abandon(m_thread);
}

void PortalCaptureStream::addStreamOutput(CaptureOutputType type, Output output, SerialQueue& sampleHandlerQueue)
{
    m_state->lifecycle.addStreamOutput(type, std::move(output), sampleHandlerQueue);
}

void PortalCaptureStream::startCapture(Completion completion)
{
    if (!m_state->lifecycle.beginStart(completion))
        return;
    m_thread = std::thread([state = m_state, completion = std::move(completion)]() mutable { state->run(std::move(completion)); });
}

void PortalCaptureStream::stopCapture(Completion completion)
{
    m_state->lifecycle.stopCapture(std::move(completion));
}

bool PortalCaptureStream::drawsCursorIntoPictures() const
{
    return m_state->cursorEmbedded;
}

void PortalCaptureStream::State::deliverLocked(PipeWireFrame frame, bool first)
{
    auto* screen = lifecycle.outputs().screen();
    if (!screen)
        return;
    CaptureSample sample;
    sample.outputType = CaptureOutputType::screen;
    sample.presentationTime = MediaTime::makeWithSeconds(frame.hostSeconds, 1'000'000'000);
    sample.displayTimeNanoseconds = static_cast<std::uint64_t>(frame.hostSeconds * 1e9);
    const auto status = first ? CaptureFrameStatus::started : frame.picture ? CaptureFrameStatus::complete : CaptureFrameStatus::idle;
    sample.frameStatus = static_cast<std::int64_t>(status);
    sample.skippedBefore = frame.skippedBefore;
    sample.frame = std::move(frame.picture);
    // The started callback is never pushed out by the ones that follow.
    screen->deliver(std::move(sample), first);
}

void PortalCaptureStream::State::deliver(PipeWireFrame frame)
{
    std::lock_guard guard(lifecycle.mutex());
    if (!delivering) {
        if (frame.picture || !waitingFirst)
            waitingFirst = std::move(frame);
        return;
    }
    deliverLocked(std::move(frame), !std::exchange(firstDelivered, true));
}

std::optional<CaptureStreamError> PortalCaptureStream::State::waitForEnd(ScreenCastSession& session)
{
    for (;;) {
        {
            std::lock_guard guard(lifecycle.mutex());
            if (failure)
                return failure;
            if (!lifecycle.isLiveWhileLocked())
                return std::nullopt;
        }
        if (session.closed())
            return captureError(CaptureStreamError::userStopped, "The screen cast was stopped outside the application.");
        pollfd descriptors[2] {
            { lifecycle.wakeDescriptor(), POLLIN, 0 },
            { session.descriptor(), session.pollEvents(), 0 },
        };
        ::poll(descriptors, 2, -1);
        if (descriptors[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(lifecycle.wakeDescriptor(), &count, sizeof count);
        }
    }
}

void PortalCaptureStream::State::run(Completion started)
{
    std::unique_ptr<ScreenCastSession> session;
    std::unique_ptr<PipeWireFrameStream> frames;
    try {
        ScreenCastRequest request {
            .sourceType = filter.style == CaptureContentFilter::Style::window ? ScreenCastSourceType::window : ScreenCastSourceType::monitor,
            .showsCursor = configuration.showsCursor,
            .dialogPatience = environment.dialogPatience,
            .cancelled = [this] { return lifecycle.stopRequested(); },
            .busAddress = environment.busAddress,
        };
        session = std::make_unique<ScreenCastSession>(request, environment.grants);
        cursorEmbedded = session->cursorMode() == ScreenCastCursorMode::embedded;
        // A pointer drawn into the pictures is not tracked besides: the editor would draw it twice.
        auto feed = cursorEmbedded ? nullptr : environment.cursorFeed;
        if (feed)
            feed->begin(filter.contentRect, filter.pointPixelScale);
        frames = std::make_unique<PipeWireFrameStream>(session->takeRemote(),
            PipeWireFrameStream::Options { .nodeID = session->nodeID(), .crop = crop(), .frameCount = std::max(1, configuration.queueDepth) + frameAllowance,
                .opaque = configuration.shouldBeOpaque },
            PipeWireFrameStream::Handlers {
                .frame = [this, feed](PipeWireFrame frame) {
                    if (feed)
                        feed->update(frame.cursor);
                    deliver(std::move(frame));
                },
                .ended = [this](const CaptureStreamError& error) { fail(error); },
            });
        if (!frames->waitForFirstPicture(environment.firstPicturePatience)) {
            std::lock_guard guard(lifecycle.mutex());
            if (failure)
                throw *failure;
            throw captureError(CaptureStreamError::systemStopped, "The screen cast gave no picture.");
        }
        lifecycle.outputs().startAudio(configuration, [this](const CaptureStreamError& error) { fail(error); });
        lifecycle.markRunning();
        {
            std::lock_guard guard(lifecycle.mutex());
            if (failure)
                throw *failure;
            delivering = true;
            if (waitingFirst) {
                firstDelivered = true;
                deliverLocked(std::move(*std::exchange(waitingFirst, std::nullopt)), true);
            }
        }
        started(nullptr);
        const auto ended = waitForEnd(*session);
        // No picture arrives once the PipeWire stream is gone; the portal's session goes after it.
        frames.reset();
        if (feed)
            feed->end();
        session.reset();
        lifecycle.finish(ended);
        return;
    } catch (...) {
        const auto error = std::current_exception();
        frames.reset();
        if (environment.cursorFeed)
            environment.cursorFeed->end();
        session.reset();
        lifecycle.failStart(started, error);
    }
}

}
