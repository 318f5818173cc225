#include "platform/error/ErrorCaseName.h"

#include "platform/error/Error.h"

namespace kestrovane {

std::string errorCaseName(const Error& error)
{
    const auto& code = error.code();
    const auto dot = code.rfind('.');
    return dot == std::string::npos ? code : code.substr(dot + 1);
}

std::string plainDescription(const Error& error)
{
    return error.hasDescription() ? error.message() : errorCaseName(error);
}

std::string plainDescription(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        return plainDescription(error);
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "unknown error";
    }
}

}
