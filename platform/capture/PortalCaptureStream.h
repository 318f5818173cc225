#pragma once

#include "platform/capture/CaptureContentFilter.h"
#include "platform/capture/CaptureStream.h"
#include "platform/capture/CaptureStreamConfiguration.h"
#include "platform/capture/ScreenCastSession.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace kestrovane {

class ScreenCastCursorFeed;

// A capture stream on a Wayland desktop: a thread of its own asks the desktop portal for a screen cast of
// a display (or of a window, where the desktop offers that) and hands the PipeWire node's pictures to the
// screen output as they come, with sound from the sound server as the X11 stream records it. The portal
// chooses what is cast (its dialog, or a restore token), so the filter says only its kind and the
// rectangle the pictures cover; an area's source rectangle is cut from each picture. The first screen callback is started, with the first picture; a buffer
// without a new picture arrives as idle; the last callback is stopped. The stream ends by itself with
// userStopped when the desktop closes the cast (the user stopped sharing), captureSourceLost when its
// node goes, and systemStopped when PipeWire or the sound fails.
class PortalCaptureStream final : public CaptureStream {
public:
    struct Environment {
        ScreenCastGrantStore grants;
        // The session bus; none for the user's.
        std::optional<std::string> busAddress;
        // Fed with the cast's cursor while it runs; none where nobody tracks it.
        std::shared_ptr<ScreenCastCursorFeed> cursorFeed;
        // How long a granted cast may take to bring its first picture.
        std::chrono::milliseconds firstPicturePatience = std::chrono::seconds(5);
        std::chrono::milliseconds dialogPatience = std::chrono::minutes(5);
    };
    // Frames beyond the queue's that an output may hold before pictures are skipped.
    static constexpr int frameAllowance = 4;

    PortalCaptureStream(CaptureContentFilter, CaptureStreamConfiguration, StopHandler didStopWithError, Environment);
    ~PortalCaptureStream() override;

    void addStreamOutput(CaptureOutputType, Output, SerialQueue& sampleHandlerQueue) override;
    void startCapture(Completion) override;
    void stopCapture(Completion) override;
    bool drawsCursorIntoPictures() const override;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}
