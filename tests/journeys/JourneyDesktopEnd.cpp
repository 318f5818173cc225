#include "tests/journeys/JourneyDesktop.h"

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <utility>

namespace kestrovane::test {

std::optional<ChildEnd> JourneyDesktop::waitForApplicationEnd(std::chrono::milliseconds limit)
{
    if (m_application <= 0)
        return std::nullopt;
    const pid_t application = std::exchange(m_application, -1);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(application, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(application, SIGKILL);
            ::waitpid(application, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended < 0)
        return std::nullopt;
    return WIFSIGNALED(status) ? ChildEnd { true, WTERMSIG(status), 0 } : ChildEnd { false, 0, WEXITSTATUS(status) };
}

}
