#include "app/automation/server/transport/AutomationServerLog.h"

namespace kestrovane {

const Log& automationServerLog()
{
    static const Log log("AutomationServer");
    return log;
}

}
