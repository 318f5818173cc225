#include "platform/playback/PreviewPlayerLog.h"

#include "platform/log/Log.h"

namespace kestrovane {

const Log& previewPlayerLog()
{
    static const Log log("PreviewPlayer");
    return log;
}

}
