#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kestrovane::mcp::test {

// An AF_UNIX listener on a thread of the test process: its socket file (mode 0600) at the path, its
// connections taken one after another, each handed to the answer and then closed.
class KitTestSocketServer {
public:
    // What an answer has read, handed on as soon as it is read.
    using Record = std::function<void(std::string_view)>;
    // Runs on the server's thread with the accepted (blocking) descriptor.
    using Answer = std::function<void(int fd, const Record&)>;

    KitTestSocketServer(const std::filesystem::path& socket, Answer);
    ~KitTestSocketServer();
    KitTestSocketServer(const KitTestSocketServer&) = delete;
    KitTestSocketServer& operator=(const KitTestSocketServer&) = delete;

    // Blocks until that many connections have been answered and closed.
    void waitForConnections(std::size_t count);
    std::size_t connections();
    // Everything the answers read, over all connections.
    std::string received();
    // Blocks until the answers have read at least that many bytes.
    void waitForReceived(std::size_t bytes);

    // Answers: read one line, then write the bytes (in one go, then each later part only once the
    // client has read everything before it) and close.
    static Answer readLineThenWrite(std::string reply, std::string laterPart = {});
    // Read one line, then wait for the client to close.
    static Answer readLineThenStaySilent();
    // Read until the client closes.
    static Answer readUntilEnd();

private:
    void serve();

    int m_listener = -1;
    int m_wake[2] = { -1, -1 };
    Answer m_answer;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_connections = 0;
    std::string m_received;
    std::thread m_thread;
};

// Reads until a line feed (included) or the end.
std::string readLine(int fd);
void writeAllBytes(int fd, std::string_view bytes);
// Waits until the peer has read everything written to the connection.
void waitUntilDrained(int fd);

}
