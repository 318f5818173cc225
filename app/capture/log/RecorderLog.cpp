#include "app/capture/log/RecorderLog.h"

#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

#include <cassert>

namespace kestrovane {

const Log& recorderLog()
{
    static const Log log("ScreenRecorder");
    return log;
}

void assertOnRecorderThread([[maybe_unused]] const MainExecutor& executor)
{
    assert(executor.isCurrent() && "ScreenRecorder is confined to the main thread");
}

}
