#include "app/ui/editor/preview/VideoPreviewLog.h"

#include "platform/log/Log.h"

namespace kestrovane {

const Log& previewLogger()
{
    static const Log log("VideoPreview");
    return log;
}

}
