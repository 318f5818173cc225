#include "app/state/recorders/RecorderCompletionControl.h"

#include "platform/error/Error.h"

namespace kestrovane {

bool RecorderCompletionControl::isNotRecordingError(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const Error& typed) {
        return typed.code() == notRecordingErrorCode;
    } catch (...) {
        return false;
    }
}

}
