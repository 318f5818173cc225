#include "app/state/alerts/HandledDiagnostics.h"

#include "platform/log/Log.h"

namespace kestrovane::HandledDiagnostics {

namespace {

const Log& log()
{
    static const Log log("Diagnostics");
    return log;
}

}

void projectFailure(std::string_view operation, const std::exception_ptr&)
{
    log().error("Project operation failed", { publicField("operation", operation) });
}

void screenshotFailure(std::string_view operation, const std::exception_ptr&)
{
    log().error("Screenshot operation failed", { publicField("operation", operation) });
}

}
