#pragma once

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <string>
#include <vector>

namespace kestrovane::test {

// A PulseAudio server of the test program's own, with a null output and a null input, its own
// runtime folder and socket. While the object lives, PULSE_SERVER points this process's clients at it;
// the server stops when the object goes away. Tests skip where it cannot start, unless CI=true.
class PrivateSoundServer {
public:
    static constexpr const char* sinkName = "kestrovane_test_output";
    static constexpr const char* sourceName = "kestrovane_test_microphone";
    static constexpr const char* sourceDescription = "Kestrovane Test Microphone";

    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool started() const { return m_started; }
    // Why it did not start.
    const std::string& failure() const { return m_failure; }

private:
    int runServerCommand(const std::vector<std::string>& arguments);
    int openServerProcess() const;

    TemporaryDirectory m_runtime;
    ScopedEnvironment m_environment;
    bool m_started = false;
    std::string m_failure;
};

// Whether the tests run in CI, where a missing daemon is a failure rather than a skip.
bool runningInCI();

}
