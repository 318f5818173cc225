#pragma once

#include "platform/log/Log.h"

namespace kestrovane {

// The automation server's logger: category "AutomationServer", every line beginning "[auto] ".
const Log& automationServerLog();

}
