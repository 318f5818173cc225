#include "app/shell/AppEnvironment.h"

#include "app/storage/SharedRecoveryProcessLease.h"

namespace kestrovane {

AppEnvironment::AppEnvironment()
    : AppEnvironment(SharedRecoveryProcessLease::shared())
{
}

AppEnvironment::AppEnvironment(SharedRecoveryProcessLease& lease)
{
    lease.start(&AppEnvironment::runSharedRecoveryStartup);
}

void AppEnvironment::runSharedRecoveryStartup()
{
    // No recovery state is kept yet beyond the lease itself; the journal sweep and the recording
    // rescue join here as they arrive.
}

}
