#include "platform/ipc/ServiceLinkError.h"

#include <utility>

namespace kestrovane {

ServiceLinkError::ServiceLinkError(std::string message)
    : Error("ServiceLinkError.protocol", std::move(message))
{
}

}
