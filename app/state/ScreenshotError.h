#pragma once

#include "platform/error/Error.h"

namespace kestrovane {

// A screenshot the service could not take.
class ScreenshotError : public Error {
public:
    // "The screenshot couldn’t be captured".
    static ScreenshotError captureFailed();

private:
    ScreenshotError(std::string code, std::string message);
};

}
