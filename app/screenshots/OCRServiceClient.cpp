#include "app/screenshots/OCRServiceClient.h"

#include "app/screenshots/ScreenshotTextRecognitionError.h"
#include "platform/paths/Paths.h"

#include <filesystem>
#include <unistd.h>

namespace kestrovane {

OCRServiceClient::OCRServiceClient(const Clock& clock)
    : m_clock(clock)
{
}

bool OCRServiceClient::isBundledServiceAvailable()
{
    auto program = Paths::programPath(serviceProgramName);
    std::error_code error;
    return std::filesystem::is_regular_file(program, error) && ::access(program.c_str(), X_OK) == 0;
}

std::optional<double> OCRServiceClient::disabledUntil() const
{
    std::lock_guard lock(m_lock);
    return m_disabledUntil;
}

bool OCRServiceClient::isPausedByCircuitBreaker() const
{
    auto until = disabledUntil();
    return until && *until > m_clock.continuousNow();
}

void OCRServiceClient::tripCircuitBreaker()
{
    std::lock_guard lock(m_lock);
    m_disabledUntil = m_clock.continuousNow() + breakerPause;
}

void OCRServiceClient::closeCircuitBreaker()
{
    std::lock_guard lock(m_lock);
    m_disabledUntil.reset();
}

std::vector<RecognizedScreenshotLine> OCRServiceClient::recognizeLines(const QImage&, double, std::stop_token)
{
    throw ScreenshotTextRecognitionError::unavailable();
}

}
