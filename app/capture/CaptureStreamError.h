#pragma once

#include "platform/error/Error.h"

#include <cstdint>
#include <string>

namespace kestrovane {

// An error a capture stream reported, with the domain and number its backend gave it. The code is
// "<domain>.<number>".
class CaptureStreamError : public Error {
public:
    CaptureStreamError(std::string domain, std::int64_t number, std::string message);

    const std::string& domain() const { return m_domain; }
    std::int64_t number() const { return m_number; }

private:
    std::string m_domain;
    std::int64_t m_number;
};

}
