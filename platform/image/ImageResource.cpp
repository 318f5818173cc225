#include "platform/image/ImageResource.h"

#include "platform/image/ImageFileReader.h"
#include "platform/paths/Paths.h"

#include <string>

namespace kestrovane::ImageResource {

namespace {

bool isPlainName(std::string_view name)
{
    return !name.empty() && name.front() != '.' && name.find_first_of("/\\") == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

}

std::filesystem::path directory()
{
    return Paths::resourceDirectory() / "images";
}

std::optional<QImage> loadFile(const std::filesystem::path& file)
{
    return ImageFileReader::readPicture(file);
}

std::optional<QImage> load(std::string_view name)
{
    if (!isPlainName(name))
        return std::nullopt;
    for (const char* extension : { ".png", ".jpg" }) {
        auto file = directory() / (std::string(name) + extension);
        std::error_code error;
        if (std::filesystem::exists(file, error))
            return loadFile(file);
    }
    return std::nullopt;
}

}
