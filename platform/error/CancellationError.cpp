#include "platform/error/CancellationError.h"

namespace kestrovane {

CancellationError::CancellationError()
    : Error("cancelled", "The operation was cancelled.")
{
}

void CancellationError::throwIfRequested(const std::stop_token& token)
{
    if (token.stop_requested())
        throw CancellationError();
}

bool CancellationError::isCancellation(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}
