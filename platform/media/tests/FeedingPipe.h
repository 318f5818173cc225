#pragma once

#include <filesystem>
#include <string_view>

namespace kestrovane::test {

// A named pipe whose writing end the test holds open: a reader gets the bytes it is fed and then waits
// for more, as it would on a stalled share or a device, until the writer closes.
class FeedingPipe {
public:
    // Makes the pipe at `path`, which must not exist yet.
    explicit FeedingPipe(std::filesystem::path path);
    ~FeedingPipe();
    FeedingPipe(const FeedingPipe&) = delete;
    FeedingPipe& operator=(const FeedingPipe&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Hands `bytes` to the pipe, which holds up to 1 MiB that nobody took yet.
    void feed(std::string_view bytes);
    // Returns once a reader has taken every byte fed so far: it is reading, and will wait for more.
    void waitUntilTaken() const;
    // The reader sees the end of the file.
    void closeWriter();

private:
    std::filesystem::path m_path;
    int m_writer = -1;
};

}
