#pragma once

#include <exception>
#include <string>

namespace kestrovane {

// The text a person reads for a failure that reached a save: the typed error's message, else what the
// exception says.
std::string saveErrorDescription(const std::exception_ptr&);

}
