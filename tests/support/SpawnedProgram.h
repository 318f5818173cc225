#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace kestrovane::test {

// A program of its own, looked up on PATH, started with this process's environment and ended (SIGTERM,
// then waited for) with the object.
class SpawnedProgram {
public:
    explicit SpawnedProgram(std::vector<std::string> arguments);
    ~SpawnedProgram() { end(); }
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    pid_t pid() const { return m_pid; } // -1 when it could not be started
    void end();

private:
    pid_t m_pid = -1;
};

}
