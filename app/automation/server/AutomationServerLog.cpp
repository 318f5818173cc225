#include "app/automation/server/AutomationServerLog.h"

namespace kestrovane {

const Log& automationServerLog()
{
    static const Log log("AutomationServer");
    return log;
}

}
