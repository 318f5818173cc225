#include "app/screenshots/output/ScreenshotClipboardError.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

ScreenshotClipboardError::ScreenshotClipboardError(Kind kind, std::string code, const std::string& detail)
    : Error(std::move(code), detail.empty() ? Localizer::shared().localizedString("Couldn’t copy to clipboard")
                                            : fillPlaceholders(Localizer::shared().localizedString("Couldn’t copy to clipboard. %@"), { detail }))
    , m_kind(kind)
{
}

ScreenshotClipboardError ScreenshotClipboardError::couldNotCreatePayload()
{
    return { Kind::couldNotCreatePayload, "screenshotClipboard.couldNotCreatePayload" };
}

ScreenshotClipboardError ScreenshotClipboardError::writeFailed()
{
    return { Kind::writeFailed, "screenshotClipboard.writeFailed" };
}

ScreenshotClipboardError ScreenshotClipboardError::folderRefused(const std::string& refusal)
{
    return { Kind::folderRefused, "screenshotClipboard.folderRefused", refusal };
}

}
