#pragma once

#include <exception>
#include <filesystem>
#include <functional>

namespace kestrovane {

class FileSystem;
class UserDefaults;

// A writer's temporary file from temporaryReplacementURL until a commit takes it: removed on every way
// out before that, once. A removal that fails is told to the owner's closure and otherwise left to the
// launch sweep.
class DurableTemporaryOutput {
public:
    using RemovalFailure = std::function<void(const std::exception_ptr&)>;

    DurableTemporaryOutput(std::filesystem::path url, FileSystem&, UserDefaults&, RemovalFailure = {});
    ~DurableTemporaryOutput();
    DurableTemporaryOutput(const DurableTemporaryOutput&) = delete;
    DurableTemporaryOutput& operator=(const DurableTemporaryOutput&) = delete;

    const std::filesystem::path& url() const { return m_url; }
    // A commit took the file: nothing is removed.
    void committed() { m_done = true; }
    // Removes it now (once); never throws.
    void remove() noexcept;

private:
    std::filesystem::path m_url;
    FileSystem& m_fileSystem;
    UserDefaults& m_defaults;
    RemovalFailure m_removalFailure;
    bool m_done = false;
};

}
