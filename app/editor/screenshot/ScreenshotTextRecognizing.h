#pragma once

#include "platform/geometry/Rect.h"

#include <QImage>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace kestrovane {

// One piece of a recognised line with its own box, as the text-recognition front end reports it.
struct RecognizedScreenshotFragment {
    std::string text;
    // In fractions of the image's width and height, origin bottom-left.
    Rect boundingBox;

    bool operator==(const RecognizedScreenshotFragment&) const = default;
};

// One line the text-recognition front end found in an image.
struct RecognizedScreenshotLine {
    std::string text;
    // In fractions of the image's width and height, origin bottom-left.
    Rect boundingBox;
    std::vector<RecognizedScreenshotFragment> fragments;

    bool operator==(const RecognizedScreenshotLine&) const = default;
};

// The application's text-recognition front end, as the editor uses it. Recognition itself runs out of
// process; the front end keeps the service's health record and circuit breaker.
class ScreenshotTextRecognizing {
public:
    // The lines, or why there are none: a failure of the service, the time-out, or a stop.
    using Result = std::variant<std::vector<RecognizedScreenshotLine>, std::exception_ptr>;
    using Completion = std::function<void(Result)>;

    virtual ~ScreenshotTextRecognizing() = default;

    // Whether a run can start now as far as the front end knows: recognition is not suspended by the
    // health record, the service is installed, and the circuit breaker has no pause in effect.
    virtual bool isRecognitionUsable() = 0;
    // Before a run the user asked for: lifts a suspension or a pause, then answers whether recognition
    // is usable; false while the preference is off.
    virtual bool prepareForUserInitiatedRecognition() = 0;
    // Recognises the image's lines and calls the completion exactly once, on any thread: with the lines,
    // or with an error when recognition fails, the time-out (in seconds) passes or a stop is requested.
    virtual void recognizeLines(std::shared_ptr<const QImage> image, double timeout, std::stop_token, Completion) = 0;
};

}
