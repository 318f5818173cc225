#include "app/setup/AppInstallLaunchCoordinator.h"

namespace kestrovane {

// Asked for every quit request while the runtime is held; once it is permitted, quit handling decides.
bool AppInstallLaunchCoordinator::permitsPristineTermination()
{
    switch (m_phase) {
    case Phase::copying:
    case Phase::launching:
    case Phase::cancelling:
        cancelCopy();
        return false;
    case Phase::switching:
        if (m_pendingDocuments()) {
            cancelReceiverAndRelease();
            return false;
        }
        return true;
    case Phase::idle:
    case Phase::inspecting:
    case Phase::prompting:
    case Phase::receiving:
    case Phase::released:
        return true;
    }
    return true;
}

}
