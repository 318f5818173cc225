#include "app/setup/AppInstallLaunchCoordinator.h"

#include "platform/error/ErrorDescription.h"

namespace kestrovane {

void AppInstallLaunchCoordinator::fail(std::exception_ptr error)
{
    // A receiver already started is left alone: it finds the decision cancelled, or no receipt, and
    // quits by itself.
    cancelOutgoingHandoff();
    endCopyFlow();
    m_logger.error("Installation did not complete: %{private}s", { privateField("error", errorDescription(error)) });
    if (present(AppInstallPresentationKind::failed()) == AppInstallPresentationKind::firstButtonResponse && m_platform.openFolder)
        m_platform.openFolder(m_services.roots.systemRoot);
    release();
}

}
