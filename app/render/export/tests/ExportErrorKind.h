#pragma once

#include "app/storage/durable/ExportError.h"

#include <exception>
#include <optional>

namespace kestrovane::test {

// The case of an export error; none for no failure or a failure of another type.
inline std::optional<ExportError::Kind> exportErrorKind(const std::exception_ptr& failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const ExportError& error) {
        return error.kind();
    } catch (...) {
    }
    return std::nullopt;
}

}
