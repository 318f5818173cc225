#include "app/editor/core/EditorLogs.h"

#include "platform/log/Log.h"

namespace kestrovane::EditorLogs {

const Log& editor()
{
    static const Log log("EditorViewModel");
    return log;
}

const Log& saveLoad()
{
    static const Log log("SaveLoad");
    return log;
}

const Log& windowStore()
{
    static const Log log("EditorWindowStore");
    return log;
}

}
