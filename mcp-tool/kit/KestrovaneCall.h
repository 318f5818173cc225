#pragma once

#include "mcp-tool/kit/KestrovaneToolExecutor.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrovane::mcp {

// What a call-family run prints on standard output (the entry adds the line feed) and the process
// exit status.
struct KestrovaneCallResult {
    std::string output;
    std::int32_t exitCode = 0;

    bool operator==(const KestrovaneCallResult&) const = default;
};

// The call family of the command line: `call`, `tools` and `help`, given the whole argument list from
// the mode word on. It never fails; a cancelled run gives a failure result.
class KestrovaneCall {
public:
    static constexpr const char* unavailableOutput = "kestrovane-mcp: call, tools and help are not available in this build";

    explicit KestrovaneCall(KestrovaneToolExecutor executor)
        : m_executor(std::move(executor))
    {
    }

    KestrovaneCallResult run(const std::vector<std::string>& arguments, std::stop_token = {}) const;

private:
    KestrovaneToolExecutor m_executor;
};

}
