#pragma once

#include "platform/fs/FileSystem.h"

#include <functional>
#include <string>
#include <string_view>

namespace kestrovane::test {

// The real file system, which lets a test act at a chosen moment: the hook sees every call with its
// name before the call is made, and may change the disk then (through other means than this object).
class CallHookFileSystem : public FileSystem {
public:
    std::function<void(FileCall, std::string_view name)> onCall;

    // Runs the action once, at the first call of that kind whose name equals `name`.
    void once(FileCall call, std::string name, std::function<void()> action)
    {
        onCall = [this, call, name = std::move(name), action = std::move(action)](FileCall made, std::string_view madeName) {
            if (made != call || madeName != name)
                return;
            auto run = action;
            onCall = {};
            run();
        };
    }

protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        if (onCall)
            onCall(call, name);
        return 0;
    }
};

}
