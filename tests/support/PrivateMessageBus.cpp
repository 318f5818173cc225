#include "tests/support/PrivateMessageBus.h"

#include "tests/support/ChildProcess.h"

#include <csignal>

namespace kestrovane::test {

PrivateMessageBus::PrivateMessageBus()
{
    // The daemon writes its address once it listens, so nothing connects before it is ready.
    const auto child = spawnReportingOnDescriptorThree({ "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3",
                                                           "--address=unix:path=" + (m_folder / "bus").string() },
        {}, 10'000);
    m_daemon = child.pid;
    m_address = child.firstLine;
}

PrivateMessageBus::~PrivateMessageBus()
{
    if (m_daemon <= 0)
        return;
    ::kill(m_daemon, SIGTERM);
    waitForChild(m_daemon);
}

}
