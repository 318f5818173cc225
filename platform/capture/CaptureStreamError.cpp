#include "platform/capture/CaptureStreamError.h"

namespace kestrovane {

CaptureStreamError::CaptureStreamError(std::string domain, std::int64_t number, std::string message)
    : Error(domain + "." + std::to_string(number), std::move(message))
    , m_domain(std::move(domain))
    , m_number(number)
{
}

void failCapture(std::int64_t number, std::string message)
{
    throw CaptureStreamError(CaptureStreamError::captureDomain, number, std::move(message));
}

}
