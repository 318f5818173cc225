#pragma once

#include "platform/json/CodingError.h"

#include <gtest/gtest.h>
#include <optional>

namespace kestrovane::test {

// The CodingError that read throws; a test failure (and nothing) when it throws none.
template<typename Read>
std::optional<CodingError> codingFailure(Read read)
{
    try {
        read();
    } catch (const CodingError& error) {
        return error;
    }
    ADD_FAILURE() << "expected a coding error";
    return std::nullopt;
}

}
