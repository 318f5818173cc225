#include "platform/audio/DeviceAccess.h"

#include "platform/audio/AudioInputAccessProbe.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace kestrovane {

DeviceAccess probeAudioInputAccess()
{
    return AudioInputAccessProbe().access();
}

DeviceAccess probeCameraAccess(const std::filesystem::path& deviceFolder)
{
    std::error_code error;
    bool sawNode = false;
    for (const auto& entry : std::filesystem::directory_iterator(deviceFolder, error)) {
        if (!entry.path().filename().string().starts_with("video"))
            continue;
        sawNode = true;
        const int descriptor = ::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor >= 0) {
            ::close(descriptor);
            return DeviceAccess::granted;
        }
        // A busy or vanished device says nothing about permission.
        if (errno != EACCES && errno != EPERM)
            return DeviceAccess::granted;
    }
    return sawNode ? DeviceAccess::denied : DeviceAccess::granted;
}

}
