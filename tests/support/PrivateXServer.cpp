#include "tests/support/PrivateXServer.h"

#include "tests/support/ChildProcess.h"

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrovane::test {

PrivateXServer::PrivateXServer(const std::string& screen, const std::vector<std::string>& extraArguments)
{
    // Xvfb writes the display number it chose to its descriptor 3 once it accepts clients. Without
    // -noreset it would reset whenever its last client left, refusing the next one meanwhile.
    std::vector<std::string> arguments { "Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", screen, "-nolisten", "tcp" };
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    auto server = spawnReportingOnDescriptorThree(arguments, {}, 20'000);
    m_server = server.pid;
    if (m_server < 0) {
        m_failure = "Xvfb could not be run";
        return;
    }
    if (server.firstLine.empty()) {
        m_failure = "Xvfb did not report a display";
        return;
    }
    m_displayName = ":" + server.firstLine;
    m_environment.set("DISPLAY", m_displayName);
    m_started = true;
}

std::string PrivateXServer::displayNameOfItsOwn()
{
    constexpr int first = 500;
    constexpr int count = 400;
    const int start = static_cast<int>(::getpid() % count);
    for (int step = 0; step < count; ++step) {
        const std::string number = std::to_string(first + (start + step) % count);
        std::error_code error;
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number, error) && !std::filesystem::exists("/tmp/.X" + number + "-lock", error))
            return ":" + number;
    }
    return ":" + std::to_string(first + start);
}

PrivateXServer::~PrivateXServer()
{
    if (m_server <= 0)
        return;
    ::kill(m_server, SIGTERM);
    int status = 0;
    ::waitpid(m_server, &status, 0);
}

}
