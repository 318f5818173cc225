#include "app/capture/errors/RecordingErrorMapper.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

RecordingErrorMapper::UnexpectedStopReason RecordingErrorMapper::unexpectedStopReason(std::string_view domain, std::int64_t code, bool isPermissionDenied)
{
    if (isPermissionDenied)
        return UnexpectedStopReason::permissionDenied;
    if (domain != CaptureStreamError::captureDomain)
        return UnexpectedStopReason::unexpected;
    if (code == CaptureStreamError::userStopped)
        return UnexpectedStopReason::userStopped;
    if (code == CaptureStreamError::systemStopped)
        return UnexpectedStopReason::systemStopped;
    return UnexpectedStopReason::unexpected;
}

std::string RecordingErrorMapper::unexpectedStopNoticeMessage(UnexpectedStopReason reason, bool fileSaved) const
{
    const Localizer& localizer = Localizer::shared();
    std::string text;
    if (fileSaved) {
        text = localizer.localizedString("The recording was saved. The capture session ended.");
    } else if (reason == UnexpectedStopReason::userStopped) {
        return localizer.localizedString("The recording stopped and couldn\u2019t be saved.");
    } else {
        text = localizer.localizedString("Recording stopped unexpectedly and couldn\u2019t be saved.");
    }
    if (reason == UnexpectedStopReason::permissionDenied && permissionDeniedMessageProvider)
        text += " " + permissionDeniedMessageProvider();
    return text;
}

}
