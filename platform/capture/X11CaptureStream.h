#pragma once

#include "platform/capture/CaptureContentFilter.h"
#include "platform/capture/CaptureStream.h"
#include "platform/capture/CaptureStreamConfiguration.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace kestrovane {

// A capture stream on an X display: a capture thread of its own, with its own connection, grabs the
// display, area or window at most once per `minimumFrameInterval` on a monotonic deadline and hands
// the pictures to the screen output through a queue of `queueDepth` that drops the oldest. The first
// screen callback is started (with the first picture when there is one) and the last is stopped,
// however the stream ended. In between, a frame that did not change since the last one arrives as
// idle without a picture; an area or window part that holds no pixel of what is captured as blank;
// a window that is unmapped or wholly off the screen as suspended.
class X11CaptureStream final : public CaptureStream {
public:
    // The stop handler runs on the capture thread when the stream ends by itself (the window closed,
    // the display was lost or reconfigured); never after stopCapture().
    X11CaptureStream(CaptureContentFilter, CaptureStreamConfiguration, StopHandler didStopWithError, std::string displayName = {});
    ~X11CaptureStream() override;

    void addStreamOutput(CaptureOutputType, Output, SerialQueue& sampleHandlerQueue) override;
    void startCapture(Completion) override;
    void stopCapture(Completion) override;

    // Screen frames pushed out of the queue before the output took them.
    std::uint64_t droppedFrameCount() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}
