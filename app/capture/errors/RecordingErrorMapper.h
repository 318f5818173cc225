#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrovane {

// Classifies the error that ended a capture stream by itself, and words the notice the user reads
// after such a stop.
struct RecordingErrorMapper {
    // Why a capture stream ended by itself.
    enum class UnexpectedStopReason { permissionDenied, userStopped, systemStopped, unexpected };

    // The text that tells the user how to give the screen recording permission back; asked each time
    // a notice needs it, so it follows the current locale.
    std::function<std::string()> permissionDeniedMessageProvider;

    // A permission refusal wins; then, within our capture layer's stream domain only, a stream the user
    // stopped and one the system stopped; everything else is unexpected.
    static UnexpectedStopReason unexpectedStopReason(std::string_view domain, std::int64_t code, bool isPermissionDenied);

    // "The recording was saved. The capture session ended." when the file was saved, else why it could
    // not be; a permission refusal adds the permission text after one space.
    std::string unexpectedStopNoticeMessage(UnexpectedStopReason, bool fileSaved) const;
};

}
