// The service of the link's tests (see LinkTestService.h), started by a ServiceLauncher.
#include "platform/ipc/ServiceListener.h"
#include "platform/ipc/tests/LinkTestService.h"

#include <condition_variable>
#include <mutex>
#include <unistd.h>

int main()
{
    using namespace kestrovane;
    auto listener = ServiceListener::forThisProcess();
    std::mutex lock;
    std::condition_variable closed;
    bool done = false;
    listener->resume(
        [](ServiceConnection& connection) {
            connection.setExportedObject(test::linkTestInterface(), std::make_shared<test::LinkTestExport>());
            return true;
        },
        [&] {
            std::lock_guard guard(lock);
            done = true;
            closed.notify_all();
        });
    std::unique_lock wait(lock);
    closed.wait(wait, [&] { return done; });
    ::_exit(0);
}
