#pragma once

#include "app/editor/screenshot/ScreenshotTextRecognizing.h"

#include <memory>

namespace kestrovane {

class DefaultsReading;
class OCRHealthStore;
class OCRServiceClient;

// The application's text-recognition front end: the one gate that decides whether recognition may run
// (the user's preference, the health record, the installed service and the client's circuit breaker),
// and the way to the service client. Lines come back with boxes normalised to the image, origin at the
// bottom-left. Safe to use from any thread.
class ScreenshotTextRecognizer final : public ScreenshotTextRecognizing {
public:
    // The preferences are read at every question, so turning recognition off takes effect at once. The
    // health record and the client are the application's one instance each, shared with the others
    // that ask them.
    ScreenshotTextRecognizer(std::shared_ptr<const DefaultsReading> preferences, std::shared_ptr<OCRHealthStore>,
        std::shared_ptr<OCRServiceClient>);

    bool isRecognitionUsable() override;
    bool prepareForUserInitiatedRecognition() override;
    // Completes before it returns while the service cannot be asked.
    void recognizeLines(std::shared_ptr<const QImage>, double timeout, std::stop_token, Completion) override;

    // Lifts a suspension of the health record and closes the circuit breaker: the user asked for
    // recognition again.
    void resetForManualReenable();

private:
    bool isEnabledByPreference() const;
    Result recognizedLines(const std::shared_ptr<const QImage>&, double timeout, std::stop_token);

    std::shared_ptr<const DefaultsReading> m_preferences;
    std::shared_ptr<OCRHealthStore> m_healthStore;
    std::shared_ptr<OCRServiceClient> m_client;
};

}
