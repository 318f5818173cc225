#pragma once

#include "platform/error/Error.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace kestrovane {

// An error a capture stream reported, with the domain and number its backend gave it. The code is
// "<domain>.<number>".
class CaptureStreamError : public Error {
public:
    // The domain of our own capture layer's errors.
    static constexpr const char* captureDomain = "com.kestrovane.capture";
    // The capture layer found no display to capture.
    static constexpr std::int64_t displayUnavailable = -3815;
    // What a backend with a consent step reports for a refusal.
    static constexpr std::int64_t userDeclined = -3801;
    static constexpr std::int64_t noPermission = -3852;
    // A stream that the user stopped (from outside the application), and one that the system stopped.
    static constexpr std::int64_t userStopped = -3817;
    static constexpr std::int64_t systemStopped = -3821;
    // The captured window or display went away while it was captured.
    static constexpr std::int64_t captureSourceLost = -3805;
    // A filter or configuration that names nothing that can be captured.
    static constexpr std::int64_t invalidParameter = -3812;
    // A stop asked of a stream that is not running.
    static constexpr std::int64_t notRunning = -3808;

    CaptureStreamError(std::string domain, std::int64_t number, std::string message);

    const std::string& domain() const { return m_domain; }
    std::int64_t number() const { return m_number; }

private:
    std::string m_domain;
    std::int64_t m_number;
};

// An error of our own capture layer's domain, for a completion or handler to be given.
CaptureStreamError captureError(std::int64_t number, std::string message);
// Throws an error of our own capture layer's domain.
[[noreturn]] void failCapture(std::int64_t number, std::string message);
// The number of the capture stream error held; none for no error or an error of another type.
std::optional<std::int64_t> captureErrorNumber(const std::exception_ptr&);

}
