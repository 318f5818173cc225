#include "platform/fs/FirstLine.h"

#include <fstream>

namespace kestrovane {

std::optional<std::string> readFirstLine(const std::filesystem::path& file)
{
    std::ifstream stream(file);
    std::string line;
    if (!stream || !std::getline(stream, line))
        return std::nullopt;
    return line;
}

}
