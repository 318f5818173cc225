#pragma once

#include "platform/capture/CaptureSample.h"
#include "platform/capture/CaptureStreamError.h"

#include <exception>
#include <functional>

namespace kestrovane {

class SerialQueue;

// A running capture of a filter's content: screen frames, system audio and the microphone, each handed
// to its output on the queue it was registered with. A backend that stops by itself tells its stop
// handler once, with the error that ended it.
class CaptureStream {
public:
    using Output = std::function<void(const CaptureSample&)>;
    // Called once, on a thread of the stream's; no error means success.
    using Completion = std::function<void(std::exception_ptr)>;
    using StopHandler = std::function<void(const CaptureStreamError&)>;

    virtual ~CaptureStream() = default;

    // Before startCapture(). Throws CaptureStreamError when the stream cannot deliver that type.
    virtual void addStreamOutput(CaptureOutputType, Output, SerialQueue& sampleHandlerQueue) = 0;
    virtual void startCapture(Completion) = 0;
    // No sample reaches an output after the completion ran.
    virtual void stopCapture(Completion) = 0;
    // Whether the desktop draws the pointer into the pictures (it could not describe it apart from them);
    // known once the start's completion reported success.
    virtual bool drawsCursorIntoPictures() const { return false; }
};

}
