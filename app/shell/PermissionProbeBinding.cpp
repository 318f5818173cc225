#include "app/shell/PermissionProbeBinding.h"

#include "app/shell/ScreenCapturePreflight.h"
#include "platform/input/InputEventSource.h"

namespace kestrovane {

PermissionProbe applicationPermissionProbe()
{
    return { .screenCapturePreflight = screenCaptureAllowedWithoutPrompt, .isAccessibilityTrusted = [] { return InputEventSource::isAvailable(); } };
}

}
