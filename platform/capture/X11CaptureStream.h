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
// the pictures to the screen output through a queue of `queueDepth` that drops the oldest. Pictures
// are grabbed into a fixed set of frames (`queueDepth` + frameAllowance); while the output still holds
// every one of them, no picture is grabbed, as a slow output cannot use it, and each such tick with
// a changed screen counts in the next screen sample's `skippedBefore`, as do the ticks a late grab
// passed by while the screen changed. The first
// screen callback is started (with the first picture when there is one) and the last is stopped,
// however the stream ended. In between, a frame that did not change since the last one arrives as
// idle without a picture; an area or window part that holds no pixel of what is captured as blank;
// a window that is unmapped or wholly off the screen as suspended.
class X11CaptureStream final : public CaptureStream {
public:
    // The stop handler runs on the capture thread when the stream ends by itself (the window closed,
    // the display was lost or reconfigured); never after stopCapture().
    X11CaptureStream(CaptureContentFilter, CaptureStreamConfiguration, StopHandler didStopWithError, std::string displayName = {});
    // Frames beyond the queue's that an output may hold (an encoder's queue, its last picture) before
    // the stream stops grabbing.
    static constexpr int frameAllowance = 4;
    ~X11CaptureStream() override;

    void addStreamOutput(CaptureOutputType, Output, SerialQueue& sampleHandlerQueue) override;
    void startCapture(Completion) override;
    void stopCapture(Completion) override;

    // Screen frames pushed out of the queue before the output took them.
    std::uint64_t droppedFrameCount() const;
    // Ticks with a changed screen at which no picture was grabbed because the output held every frame.
    std::uint64_t skippedPictureCount() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}
