#include "app/capture/device/session/DeviceLostReason.h"

namespace kestrovane {

std::string DeviceLostReason::description() const
{
    switch (kind) {
    case Kind::runtimeError:
        return "runtimeError(\"" + message + "\")";
    case Kind::interrupted:
        return "interrupted(\"" + message + "\")";
    case Kind::disconnected:
        return "disconnected";
    case Kind::stalled:
        return "stalled";
    }
    return "disconnected";
}

}
