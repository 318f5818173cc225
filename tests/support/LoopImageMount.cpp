#include "tests/support/LoopImageMount.h"

#include <cstdlib>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace kestrovane::test {

namespace fs = std::filesystem;

std::optional<std::string> mountReadOnlyImage(const fs::path& contents, const fs::path& image, const fs::path& mountPoint)
{
    const auto command = "mke2fs -q -t ext2 -d '" + contents.string() + "' '" + image.string() + "' 4M >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return "mke2fs could not make the image";
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int number = control < 0 ? -1 : ::ioctl(control, LOOP_CTL_GET_FREE);
    if (control >= 0)
        ::close(control);
    if (number < 0)
        return "no free loop device";
    const auto device = "/dev/loop" + std::to_string(number);
    const int loop = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    const int backing = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    loop_config config {};
    config.fd = static_cast<unsigned>(backing);
    config.info.lo_flags = LO_FLAGS_READ_ONLY | LO_FLAGS_AUTOCLEAR;
    const bool attached = loop >= 0 && backing >= 0 && ::ioctl(loop, LOOP_CONFIGURE, &config) == 0;
    const bool mounted = attached && ::mount(device.c_str(), mountPoint.c_str(), "ext2", MS_RDONLY, nullptr) == 0;
    if (backing >= 0)
        ::close(backing);
    if (loop >= 0)
        ::close(loop);
    return mounted ? std::nullopt : std::optional<std::string>("the loop device could not be mounted");
}

}
