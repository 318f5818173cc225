#pragma once

namespace kestrovane {

struct RecordingErrorMapper {
    // Why a capture stream ended by itself.
    enum class UnexpectedStopReason { permissionDenied, userStopped, systemStopped, unexpected };
};

}
