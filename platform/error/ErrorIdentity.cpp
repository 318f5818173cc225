#include "platform/error/ErrorIdentity.h"

#include "platform/error/Error.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace kestrovane {

ErrorIdentity errorIdentity(const Error& error)
{
    if (const auto* identified = dynamic_cast<const IdentifiedError*>(&error))
        return identified->identity();
    const std::string& code = error.code();
    if (auto dot = code.rfind('.'); dot != std::string::npos && dot + 1 < code.size()) {
        std::int64_t number = 0;
        auto [end, failure] = std::from_chars(code.data() + dot + 1, code.data() + code.size(), number);
        if (failure == std::errc() && end == code.data() + code.size())
            return { code.substr(0, dot), number };
    }
    return { code, 0 };
}

ErrorIdentity errorIdentity(const std::exception& exception)
{
    if (const auto* error = dynamic_cast<const Error*>(&exception))
        return errorIdentity(*error);
    if (const auto* systemError = dynamic_cast<const std::system_error*>(&exception)) {
        const std::error_category& category = systemError->code().category();
        const bool isPosix = category == std::generic_category() || category == std::system_category();
        return { isPosix ? "posix" : category.name(), systemError->code().value() };
    }
    return { "unknown", 0 };
}

}
