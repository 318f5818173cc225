#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kestrovane::mcp::test {

// The kit's test program listening on a local socket, started from a program file (a copy of it in a
// test tree); killed when it goes. A mode that hands the socket on waits for the starter to exit.
class Listener {
public:
    Listener(const std::filesystem::path& program, const std::vector<std::string>& mode, const std::filesystem::path& socket);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    pid_t m_started = -1;
    pid_t m_listening = -1;
};

// A connected client socket, closed when it goes.
class Connection {
public:
    explicit Connection(const std::filesystem::path& socket);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

}
