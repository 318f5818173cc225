#pragma once

#include <exception>
#include <string_view>

namespace kestrovane::HandledDiagnostics {

// A project operation ("open", "save") failed in a way the user has been told about. Until the
// diagnostics keep handled failures of their own, it is one error line of the log naming the operation.
void projectFailure(std::string_view operation, const std::exception_ptr&);

// A screenshot operation (such as "history_persistence") failed; the screenshot was kept or the user
// was told.
void screenshotFailure(std::string_view operation, const std::exception_ptr&);

}
