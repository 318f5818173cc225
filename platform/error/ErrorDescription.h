#pragma once

#include <exception>
#include <string>

namespace kestrovane {

// The text a person reads for a failure: the typed error's message, else what the exception says.
std::string errorDescription(const std::exception&);
// The same for a caught failure; empty for one that is no exception.
std::string errorDescription(const std::exception_ptr&);

}
