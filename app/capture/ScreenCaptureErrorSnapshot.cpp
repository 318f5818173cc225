#include "app/capture/ScreenCaptureErrorSnapshot.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

ScreenCaptureErrorSnapshot ScreenCaptureErrorSnapshot::fromStreamStopError(const CaptureStreamError* streamStopError)
{
    if (streamStopError)
        return { streamStopError->domain(), streamStopError->number(), streamStopError->message() };
    return { "com.kestrovane.ScreenCaptureCallback", 0, Localizer::shared().localizedString("Recording stopped unexpectedly.") };
}

}
