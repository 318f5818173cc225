#include "platform/media/tests/FfprobeReport.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrovane::test {

nlohmann::json ffprobeReport(const std::filesystem::path& path)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::string file = path.string();
        ::execlp("ffprobe", "ffprobe", "-v", "error", "-print_format", "json", "-show_streams", "-show_format", file.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(count));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return nlohmann::json::parse(output, nullptr, false);
}

}
