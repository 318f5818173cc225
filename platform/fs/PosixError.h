#pragma once

#include "platform/error/Error.h"

#include <string>

namespace kestrovane {

// A failed system call: the errno value, the operation and (for the user) what it was working on.
class PosixError : public Error {
public:
    PosixError(int errorNumber, const std::string& operation, const std::string& path = {});

    int errorNumber() const noexcept { return m_errorNumber; }

private:
    int m_errorNumber;
};

}
