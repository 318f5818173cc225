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

}
