#pragma once

#include <exception>
#include <iosfwd>
#include <map>
#include <string>

namespace kestrovane {

// The base of every component's typed error. The code is stable and machine-readable (it reaches
// automation replies and diagnostics); the message is what a person reads.
class Error : public std::exception {
public:
    using Details = std::map<std::string, std::string>;

    Error(std::string code, std::string message, Details details = {});

    const std::string& code() const noexcept { return m_code; }
    const std::string& message() const noexcept { return m_message; }
    const Details& details() const noexcept { return m_details; }

    // "code: message", built once so that what() never allocates.
    const char* what() const noexcept override { return m_summary.c_str(); }

    // Whether the message describes the error to whoever is told of it. A type whose messages are
    // only for logs answers no, and is then told by its case name (plainDescription).
    virtual bool hasDescription() const noexcept { return !m_message.empty(); }

    // The error that caused this one, when it carries one; walks of the cause chain follow it.
    virtual const Error* chainedCause() const noexcept { return nullptr; }

private:
    std::string m_code;
    std::string m_message;
    Details m_details;
    std::string m_summary;
};

std::ostream& operator<<(std::ostream&, const Error&);

}
