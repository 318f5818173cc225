#include "tests/support/PrivateXServer.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kestrovane::test {

PrivateXServer::PrivateXServer()
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        m_failure = "no pipe for Xvfb";
        return;
    }
    // Xvfb writes the display number it chose to this descriptor once it accepts clients.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    std::vector<std::string> arguments { "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp" };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawnp(&m_server, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (spawned != 0) {
        ::close(ready[0]);
        m_server = -1;
        m_failure = "Xvfb could not be run";
        return;
    }
    std::string number;
    pollfd waiting { ready[0], POLLIN, 0 };
    char character = 0;
    while (::poll(&waiting, 1, 20'000) == 1 && ::read(ready[0], &character, 1) == 1 && character != '\n')
        number.push_back(character);
    ::close(ready[0]);
    if (number.empty()) {
        m_failure = "Xvfb did not report a display";
        return;
    }
    m_displayName = ":" + number;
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
