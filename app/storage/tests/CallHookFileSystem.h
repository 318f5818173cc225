#pragma once

#include "tests/support/FaultInjectingFileSystem.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace kestrovane::test {

// The real file system (failing and counting calls as FaultInjectingFileSystem does), which lets a
// test act at a chosen moment: the hooks see every call with its name before the call is made, and
// every flush with the path of what is flushed, and may change the disk then (through other means
// than this object). A hook that throws makes the call fail with its exception. The hooks are meant
// for operations that make their calls from one thread.
class CallHookFileSystem : public FaultInjectingFileSystem {
public:
    using NameMatch = std::function<bool(std::string_view name)>;

    std::function<void(FileCall, std::string_view name)> onCall;
    // The path the kernel has for the flushed descriptor; empty when it cannot tell.
    std::function<void(const std::filesystem::path&)> onSync;

    // Runs the action once, at the first later call of that kind whose name equals `name`. Any number
    // of actions may wait at once, and an action may set up the next one.
    void once(FileCall call, std::string name, std::function<void()> action)
    {
        onceWhere(call, [name = std::move(name)](std::string_view made) { return made == name; }, std::move(action));
    }

    // As once, at the first later call of that kind whose name the test accepts.
    void onceWhere(FileCall call, NameMatch matches, std::function<void()> action)
    {
        m_waiting.push_back({ call, std::move(matches), std::move(action) });
    }

    // Runs the action once, just after the first later call of that kind whose name equals `name`
    // was made: at the next call of any kind, so never when no call follows.
    void onceAfter(FileCall call, std::string name, std::function<void()> action)
    {
        onceAfterWhere(call, [name = std::move(name)](std::string_view made) { return made == name; }, std::move(action));
    }

    // As onceAfter, after the first later call of that kind whose name the test accepts.
    void onceAfterWhere(FileCall call, NameMatch matches, std::function<void()> action)
    {
        onceWhere(call, std::move(matches),
            [this, action = std::move(action)]() mutable { m_waiting.push_back({ std::nullopt, {}, std::move(action) }); });
    }

    void sync(int fd) override
    {
        if (onSync)
            onSync(pathOf(fd));
        FileSystem::sync(fd);
    }

protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        runDueActions(call, name);
        if (onCall)
            onCall(call, name);
        return FaultInjectingFileSystem::injectedError(call, name);
    }

private:
    struct Waiting {
        std::optional<FileCall> call; // nothing: the next call of any kind
        NameMatch matches;
        std::function<void()> action;
    };

    // Read past this object, so that resolving a descriptor is not itself a call that hooks see.
    static std::filesystem::path pathOf(int fd)
    {
        std::error_code error;
        auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
        return error ? std::filesystem::path() : path;
    }

    // Only the actions that waited before this call can run at it; what they set up waits behind them.
    void runDueActions(FileCall call, std::string_view name)
    {
        std::size_t waitedBefore = m_waiting.size();
        for (std::size_t index = 0; index < waitedBefore;) {
            const auto& waiting = m_waiting[index];
            if (waiting.call && (*waiting.call != call || !waiting.matches(name))) {
                ++index;
                continue;
            }
            auto action = std::move(m_waiting[index].action);
            m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(index));
            --waitedBefore;
            action();
        }
    }

    std::vector<Waiting> m_waiting;
};

}
