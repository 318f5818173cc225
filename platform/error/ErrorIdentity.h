#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace kestrovane {

class Error;

// An error as a domain and a number: what diagnostics count and classify by, never a text a person reads.
struct ErrorIdentity {
    std::string domain;
    std::int64_t code = 0;
    bool operator==(const ErrorIdentity&) const = default;
};

// An error type whose cases have numbers of their own, stable across releases (their order in the type),
// rather than the number its code ends with.
class IdentifiedError {
public:
    virtual ~IdentifiedError() = default;
    virtual ErrorIdentity identity() const = 0;
};

// The error's identity: its own when it names one; else, for a code "<domain>.<number>", that domain
// and number; else the whole code with number 0.
ErrorIdentity errorIdentity(const Error&);
// The same for any exception: a std::system_error is the domain "posix" with its error number (another
// category's name with its value), anything else the domain "unknown" with number 0.
ErrorIdentity errorIdentity(const std::exception&);

}
