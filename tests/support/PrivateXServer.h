#pragma once

#include "tests/support/ScopedEnvironment.h"

#include <string>
#include <vector>
#include <sys/types.h>

namespace kestrovane::test {

// An Xvfb server of the test program's own on a free display number. While the object lives, DISPLAY
// points this process's clients at it; the server stops when the object goes away. Tests skip where
// it cannot start, unless CI=true.
class PrivateXServer {
public:
    // `screen` as Xvfb takes it: width x height x depth.
    // `extraArguments` go to Xvfb as they are, such as { "-extension", "XInputExtension" } to run
    // without an extension.
    explicit PrivateXServer(const std::string& screen = "1280x800x24", const std::vector<std::string>& extraArguments = {});
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool started() const { return m_started; }
    // Why it did not start.
    const std::string& failure() const { return m_failure; }
    // Such as ":12".
    const std::string& displayName() const { return m_displayName; }
    pid_t serverProcess() const { return m_server; }

    // A display name (such as ":612") to give, among the extra arguments, to a server that a test ends
    // and starts again on the same number: far above the numbers taken by servers started without one
    // (Xvfb counts those up from 0), so that no server a test beside it starts meanwhile takes the number
    // in between. It differs from one test process to the next and names no display in use.
    static std::string displayNameOfItsOwn();

private:
    ScopedEnvironment m_environment;
    pid_t m_server = -1;
    bool m_started = false;
    std::string m_failure;
    std::string m_displayName;
};

}
