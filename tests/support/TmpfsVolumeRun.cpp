#include "tests/support/TmpfsVolumeRun.h"

#include "platform/fs/FileError.h"
#include "platform/fs/PosixError.h"
#include "tests/support/TemporaryDirectory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrovane::test {

namespace {

// The child's report: "P" and why it could not mount, or "O" and the observations as NUL-ended
// name and value pairs.
constexpr char problemMark = 'P';
constexpr char observationsMark = 'O';

void writeAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        written += static_cast<std::size_t>(count);
    }
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string encoded(const VolumeObservations& observations)
{
    std::string text(1, observationsMark);
    for (const auto& [name, value] : observations) {
        text += name;
        text += '\0';
        text += value;
        text += '\0';
    }
    return text;
}

VolumeObservations decoded(std::string_view text)
{
    VolumeObservations observations;
    while (!text.empty()) {
        auto nameEnd = text.find('\0');
        auto valueEnd = text.find('\0', nameEnd + 1);
        if (nameEnd == std::string_view::npos || valueEnd == std::string_view::npos)
            break;
        observations.emplace(text.substr(0, nameEnd), text.substr(nameEnd + 1, valueEnd - nameEnd - 1));
        text.remove_prefix(valueEnd + 1);
    }
    return observations;
}

// Runs in the child: a private copy of the mount table, so that the volume is seen by nobody else
// and never propagates back to the machine's mounts.
std::optional<std::string> mountPrivately(const std::filesystem::path& folder, std::size_t bytes)
{
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("no mount namespace could be made: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("the mount table could not be made private: ") + std::strerror(errno);
    auto options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return std::string("no tmpfs volume could be mounted: ") + std::strerror(errno);
    return std::nullopt;
}

[[noreturn]] void runChild(int report, const std::filesystem::path& folder, std::size_t bytes,
    const std::function<void(const std::filesystem::path&, VolumeObservations&)>& body)
{
    if (auto problem = mountPrivately(folder, bytes)) {
        writeAll(report, problemMark + *problem);
        ::_exit(0);
    }
    VolumeObservations observations;
    try {
        body(folder, observations);
    } catch (const std::exception& error) {
        observations["uncaught"] = error.what();
    } catch (...) {
        observations["uncaught"] = "an exception that is no std::exception";
    }
    writeAll(report, encoded(observations));
    // No exit handlers: they belong to the test process the child was forked from.
    ::_exit(0);
}

}

TmpfsVolumeRun TmpfsVolumeRun::run(std::size_t bytes,
    const std::function<void(const std::filesystem::path& volume, VolumeObservations&)>& body)
{
    TemporaryDirectory mountPoint { privateFixtureBase() };
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return { std::string("no pipe to the child: ") + std::strerror(errno), {} };
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        runChild(pipe[1], mountPoint.path(), bytes, body);
    }
    ::close(pipe[1]);
    if (child < 0) {
        ::close(pipe[0]);
        return { std::string("no child process: ") + std::strerror(errno), {} };
    }
    auto report = readAll(pipe[0]);
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    TmpfsVolumeRun result;
    if (!report.empty() && report.front() == problemMark) {
        result.problem = report.substr(1);
        return result;
    }
    if (!report.empty() && report.front() == observationsMark)
        result.observations = decoded(std::string_view(report).substr(1));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.empty())
        result.observations["uncaught"] = "the child ended abnormally (wait status " + std::to_string(status) + ")";
    return result;
}

void noteWriteOutcome(VolumeObservations& seen, const std::function<void()>& write)
{
    try {
        write();
        seen["outcome"] = "written";
    } catch (const FileError& error) {
        seen["outcome"] = FileError::codeName(error.fileCode());
        seen["message"] = error.message();
        seen["file"] = error.file() ? error.file()->native() : "";
        if (auto posix = std::dynamic_pointer_cast<const PosixError>(error.underlying())) {
            seen["errno"] = std::to_string(posix->errorNumber());
            seen["underlying"] = posix->message();
        }
    }
}

}
