#pragma once

#include "platform/error/Error.h"

namespace kestrovane {

// A screenshot the service could not take.
class ScreenshotError : public Error {
public:
    // "The screenshot couldn’t be captured".
    static ScreenshotError captureFailed();
    // "The screenshot couldn’t be saved": also what a history file that cannot be changed safely gives.
    static ScreenshotError saveFailed();

private:
    ScreenshotError(std::string code, std::string message);
};

}
