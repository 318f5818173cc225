#include "app/ui/settings/SettingsLog.h"

#include "platform/log/Log.h"

namespace kestrovane {

const Log& settingsLog()
{
    static const Log log("Settings");
    return log;
}

}
