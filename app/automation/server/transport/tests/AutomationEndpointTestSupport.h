#pragma once

#include "app/automation/server/transport/AutomationSocketIO.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/log/Log.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrovane::test {

// A Unix socket bound at the path, listening when asked. Closing it leaves its file behind, which is
// exactly what a crashed server leaves: a stale socket nobody answers on.
inline FileDescriptor bindSocket(const std::filesystem::path& path, bool listening)
{
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    auto bound = AutomationSocketIO::withUnixSocketAddress(path, [&](const sockaddr* address, socklen_t length) {
        return ::bind(socket.get(), address, length);
    });
    if (!socket || bound.value_or(-1) != 0 || (listening && ::listen(socket.get(), 4) != 0))
        return {};
    return socket;
}

inline void makeStaleSocket(const std::filesystem::path& path)
{
    bindSocket(path, false);
}

inline std::optional<struct stat> entryStatus(const std::filesystem::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return status;
}

inline bool canConnect(const std::filesystem::path& path)
{
    FileDescriptor client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    auto connected = AutomationSocketIO::withUnixSocketAddress(path, [&](const sockaddr* address, socklen_t length) {
        return ::connect(client.get(), address, length);
    });
    return connected.value_or(-1) == 0;
}

// The names in a folder that begin with the prefix.
inline std::vector<std::string> entriesStartingWith(const std::filesystem::path& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        if (name.starts_with(prefix))
            found.push_back(name);
    }
    return found;
}

// The automation server's error lines, rendered as they leave the process.
class AutomationErrorLines {
public:
    std::vector<std::string> lines() const
    {
        std::lock_guard guard(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
    ScopedLogCapture m_capture { [this](const LogRecord& record) {
        if (record.category != "AutomationServer" || record.level != LogLevel::error)
            return;
        std::lock_guard guard(m_lock);
        m_lines.push_back(record.renderedText());
    } };
};

}
