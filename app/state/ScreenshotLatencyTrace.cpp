#include "app/state/ScreenshotLatencyTrace.h"

#include "platform/exec/Clock.h"
#include "platform/uuid/Uuid.h"

namespace kestrovane {

ScreenshotLatencyTrace ScreenshotLatencyTrace::begin(ScreenshotLatencyKind kind, const Clock& clock)
{
    return { kind, Uuid::random().string().substr(0, 8), clock.continuousNow() };
}

}
