#pragma once

#include <exception>
#include <string>

namespace kestrovane {

class Error;

// The name of the error's case: its code after the last dot ("SharedRecoveryProcessLease.startupInProgress"
// names "startupInProgress"), the whole code when it has none. What agents are told of an error whose
// texts are meant for the user alone.
std::string errorCaseName(const Error&);

// The error written out as text: its description when it has one, else its case name.
std::string plainDescription(const Error&);
// The same for a caught failure: another exception's own text, "unknown error" for one that is no
// exception.
std::string plainDescription(const std::exception_ptr&);

}
