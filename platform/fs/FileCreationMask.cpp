#include "platform/fs/FileCreationMask.h"

#include <fstream>
#include <string>

namespace kestrovane {

mode_t fileCreationMask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0)
            continue;
        try {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
        } catch (const std::exception&) {
            break;
        }
    }
    return 022;
}

mode_t documentModeUnderCreationMask(mode_t requested)
{
    return requested & ~fileCreationMask() & 0777;
}

}
