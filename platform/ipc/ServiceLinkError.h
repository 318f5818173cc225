#pragma once

#include "platform/error/Error.h"

#include <string>

namespace kestrovane {

// What a service link refuses: a frame over the size limit, text that is not JSON, a message of no
// known shape, an operation the interface does not declare, or an argument its position does not
// admit. The connection that carried it is closed; neither process ends because of it.
class ServiceLinkError : public Error {
public:
    explicit ServiceLinkError(std::string message);
};

}
