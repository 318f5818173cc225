#include "platform/error/ErrorDescription.h"

#include "platform/error/Error.h"

namespace kestrovane {

std::string errorDescription(const std::exception& error)
{
    if (const auto* typed = dynamic_cast<const Error*>(&error))
        return typed->message();
    return error.what();
}

std::string errorDescription(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return errorDescription(caught);
    } catch (...) {
        return {};
    }
}

}
