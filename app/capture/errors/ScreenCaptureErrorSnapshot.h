#pragma once

#include "platform/capture/CaptureStreamError.h"

#include <cstdint>
#include <exception>
#include <string>

namespace kestrovane {

// The error a capture stream reported when it stopped, as a value that can cross threads.
struct ScreenCaptureErrorSnapshot {
    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;

    // A stream that stopped without saying why still gets an error a person can read.
    static ScreenCaptureErrorSnapshot fromStreamStopError(const CaptureStreamError* streamStopError);
    // The same for whatever a stream's completion reported; another error keeps its text.
    static ScreenCaptureErrorSnapshot fromStreamStopError(const std::exception_ptr& streamStopError);

    CaptureStreamError error() const { return CaptureStreamError(domain, code, localizedDescription); }

    bool operator==(const ScreenCaptureErrorSnapshot&) const = default;
};

}
