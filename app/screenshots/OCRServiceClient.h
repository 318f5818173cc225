#pragma once

#include "app/editor/screenshot/ScreenshotTextRecognizing.h"
#include "platform/exec/Clock.h"

#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

class QImage;

namespace kestrovane {

// The application's side of the out-of-process text-recognition service, with its circuit breaker: after
// the service failed, requests are refused until the breaker's disabled-until time has passed.
//
// This build has no transport to the service yet: every request is refused as unavailable, so callers
// see recognition as unavailable rather than as finding no text.
class OCRServiceClient {
public:
    // The service program's name in the install tree's bin/.
    static constexpr const char* serviceProgramName = "kestrovane-ocr-service";

    // How long a tripped breaker refuses requests.
    static constexpr double breakerPause = 300;

    explicit OCRServiceClient(const Clock& = Clock::system());

    // Whether the install tree holds the service program, as a regular file we may run.
    static bool isBundledServiceAvailable();

    // The breaker, on the continuous clock. A time later than now is a pause in effect; a past time
    // blocks nothing and stays until the breaker closes.
    std::optional<double> disabledUntil() const;
    bool isPausedByCircuitBreaker() const;
    // Refuses requests for the next breakerPause seconds; a later trip moves the end forward.
    void tripCircuitBreaker();
    void closeCircuitBreaker();

    // The image's lines, boxes normalised to the image with the origin at the bottom-left, in the order
    // the service reports them. Throws ScreenshotTextRecognitionError.
    std::vector<RecognizedScreenshotLine> recognizeLines(const QImage&, double timeout, std::stop_token);

private:
    const Clock& m_clock;
    mutable std::mutex m_lock;
    std::optional<double> m_disabledUntil;
};

}
