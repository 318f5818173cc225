#include "app/screenshots/ScreenshotTextRecognizer.h"

#include "app/model/project/AppPreferences.h"
#include "app/screenshots/OCRHealthStore.h"
#include "app/screenshots/OCRServiceClient.h"
#include "app/screenshots/ScreenshotTextRecognitionError.h"
#include "platform/defaults/DefaultsReading.h"

namespace kestrovane {

ScreenshotTextRecognizer::ScreenshotTextRecognizer(std::shared_ptr<const DefaultsReading> preferences,
    std::shared_ptr<OCRHealthStore> healthStore, std::shared_ptr<OCRServiceClient> client)
    : m_preferences(std::move(preferences))
    , m_healthStore(std::move(healthStore))
    , m_client(std::move(client))
{
}

bool ScreenshotTextRecognizer::isEnabledByPreference() const
{
    return AppPreferences::screenshotTextRecognitionEnabled(*m_preferences);
}

bool ScreenshotTextRecognizer::isRecognitionUsable()
{
    return isEnabledByPreference() && !m_healthStore->suspended() && OCRServiceClient::isBundledServiceAvailable()
        && !m_client->isPausedByCircuitBreaker();
}

bool ScreenshotTextRecognizer::prepareForUserInitiatedRecognition()
{
    if (!isEnabledByPreference())
        return false;
    if (m_healthStore->suspended() || m_client->isPausedByCircuitBreaker())
        resetForManualReenable();
    return isRecognitionUsable();
}

void ScreenshotTextRecognizer::resetForManualReenable()
{
    m_healthStore->resetForManualReenable();
    m_client->closeCircuitBreaker();
}

void ScreenshotTextRecognizer::recognizeLines(std::shared_ptr<const QImage> image, double timeout, std::stop_token stop,
    Completion completion)
{
    completion(recognizedLines(image, timeout, std::move(stop)));
}

ScreenshotTextRecognizing::Result ScreenshotTextRecognizer::recognizedLines(const std::shared_ptr<const QImage>& image, double timeout,
    std::stop_token stop)
{
    try {
        if (stop.stop_requested())
            throw ScreenshotTextRecognitionError::cancelled();
        if (!isRecognitionUsable())
            throw ScreenshotTextRecognitionError::unavailable();
        return m_client->recognizeLines(*image, timeout, std::move(stop));
    } catch (...) {
        return std::current_exception();
    }
}

}
