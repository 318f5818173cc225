#include "app/state/permissions/HomeCapturePermissionGate.h"

namespace kestrovane {

HomeCapturePermissionGate HomeCapturePermissionGate::blocked(std::vector<HomeCapturePermissionKind> missing)
{
    if (missing.empty())
        return ready();
    return HomeCapturePermissionGate(State::blocked, std::move(missing));
}

HomeCapturePermissionGate HomeCapturePermissionGate::resolved(ScreenRecorderControl::PermissionStatus screenRecording, PermissionDisplayStatus accessibility)
{
    std::vector<HomeCapturePermissionKind> missing;
    if (screenRecording != ScreenRecorderControl::PermissionStatus::granted)
        missing.push_back(HomeCapturePermissionKind::screenRecording);
    if (accessibility != PermissionDisplayStatus::allowed)
        missing.push_back(HomeCapturePermissionKind::accessibility);
    return blocked(std::move(missing));
}

}
