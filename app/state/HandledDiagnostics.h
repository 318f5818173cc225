#pragma once

#include <exception>
#include <string_view>

namespace kestrovane::HandledDiagnostics {

// A project operation ("open", "save") failed in a way the user has been told about. Until the
// diagnostics keep handled failures of their own, it is one error line of the log naming the operation.
void projectFailure(std::string_view operation, const std::exception_ptr&);

}
