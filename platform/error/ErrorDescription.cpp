#include "platform/error/ErrorDescription.h"

#include "platform/error/Error.h"

namespace kestrovane {

std::string errorDescription(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error& typed) {
        return typed.message();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return {};
    }
}

}
