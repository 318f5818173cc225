#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace kestrovane::mcp::test {

// The failure of that type the work ends with; nothing, and a failed test, when it ends otherwise.
template<typename Failure>
std::optional<Failure> failureOf(const std::function<void()>& work)
{
    try {
        work();
        ADD_FAILURE() << "the work did not fail";
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

}
