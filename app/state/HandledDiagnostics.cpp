#include "app/state/HandledDiagnostics.h"

#include "platform/log/Log.h"

namespace kestrovane::HandledDiagnostics {

void projectFailure(std::string_view operation, const std::exception_ptr&)
{
    static const Log log("Diagnostics");
    log.error("Project operation failed", { publicField("operation", operation) });
}

}
