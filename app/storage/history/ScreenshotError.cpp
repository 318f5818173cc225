#include "app/storage/history/ScreenshotError.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

ScreenshotError::ScreenshotError(Kind kind, std::string code, std::string message)
    : Error(std::move(code), std::move(message))
    , m_kind(kind)
{
}

ScreenshotError ScreenshotError::saveFailed()
{
    return { Kind::saveFailed, "ScreenshotError.saveFailed", Localizer::shared().localizedString("The screenshot couldn’t be saved") };
}

ScreenshotError ScreenshotError::captureFailed()
{
    return { Kind::captureFailed, "ScreenshotError.captureFailed", Localizer::shared().localizedString("The screenshot couldn’t be captured") };
}

ScreenshotError ScreenshotError::cancelled()
{
    return { Kind::cancelled, "ScreenshotError.cancelled", {} };
}

}
