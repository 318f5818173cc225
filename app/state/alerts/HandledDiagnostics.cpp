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

LocalError::LocalError(Kind kind, std::string code)
    : Error(std::move(code), {})
    , m_kind(kind)
{
}

LocalError LocalError::missingPreviewImage()
{
    return { Kind::missingPreviewImage, "missingPreviewImage" };
}

LocalError LocalError::pasteboardWriteFailed()
{
    return { Kind::pasteboardWriteFailed, "pasteboardWriteFailed" };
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
