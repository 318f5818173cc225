#include "tests/support/PrivateXServer.h"

#include "tests/support/ChildProcess.h"

#include <csignal>
#include <sys/wait.h>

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

PrivateXServer::~PrivateXServer()
{
    if (m_server <= 0)
        return;
    ::kill(m_server, SIGTERM);
    int status = 0;
    ::waitpid(m_server, &status, 0);
}

}
