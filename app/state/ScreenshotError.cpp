#include "app/state/ScreenshotError.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

ScreenshotError::ScreenshotError(std::string code, std::string message)
    : Error(std::move(code), std::move(message))
{
}

ScreenshotError ScreenshotError::captureFailed()
{
    return { "ScreenshotError.captureFailed", Localizer::shared().localizedString("The screenshot couldn’t be captured") };
}

ScreenshotError ScreenshotError::saveFailed()
{
    return { "ScreenshotError.saveFailed", Localizer::shared().localizedString("The screenshot couldn’t be saved") };
}

}
