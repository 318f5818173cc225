#include "app/capture/errors/ScreenCaptureErrorSnapshot.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

ScreenCaptureErrorSnapshot ScreenCaptureErrorSnapshot::fromStreamStopError(const CaptureStreamError* streamStopError)
{
    if (streamStopError)
        return { streamStopError->domain(), streamStopError->number(), streamStopError->message() };
    return { "com.kestrovane.ScreenCaptureCallback", 0, Localizer::shared().localizedString("Recording stopped unexpectedly.") };
}

ScreenCaptureErrorSnapshot ScreenCaptureErrorSnapshot::fromStreamStopError(const std::exception_ptr& streamStopError)
{
    try {
        std::rethrow_exception(streamStopError);
    } catch (const CaptureStreamError& typed) {
        return fromStreamStopError(&typed);
    } catch (const std::exception& other) {
        return { CaptureStreamError::captureDomain, 0, other.what() };
    } catch (...) {
        return fromStreamStopError(nullptr);
    }
}

}
