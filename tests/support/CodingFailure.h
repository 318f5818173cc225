#pragma once

#include "platform/json/CodingError.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace kestrovane {

// Runs `body` and returns the coding error it threw, or none (after recording a test failure).
inline std::optional<CodingError> codingFailure(const std::function<void()>& body)
{
    try {
        body();
    } catch (const CodingError& error) {
        return error;
    }
    ADD_FAILURE() << "expected a coding error";
    return std::nullopt;
}

}
