#include "platform/capture/CaptureStreamError.h"

namespace kestrovane {

CaptureStreamError::CaptureStreamError(std::string domain, std::int64_t number, std::string message)
    : Error(domain + "." + std::to_string(number), std::move(message))
    , m_domain(std::move(domain))
    , m_number(number)
{
}

CaptureStreamError captureError(std::int64_t number, std::string message)
{
    return CaptureStreamError(CaptureStreamError::captureDomain, number, std::move(message));
}

void failCapture(std::int64_t number, std::string message)
{
    throw captureError(number, std::move(message));
}

std::optional<std::int64_t> captureErrorNumber(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const CaptureStreamError& typed) {
        return typed.number();
    } catch (...) {
        return std::nullopt;
    }
}

}
