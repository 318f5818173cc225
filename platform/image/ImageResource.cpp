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

std::optional<std::filesystem::path> file(std::string_view name, std::string_view extension)
{
    if (!isPlainName(name))
        return std::nullopt;
    return directory() / (std::string(name) + std::string(extension));
}

std::optional<QImage> loadFile(const std::filesystem::path& file)
{
    return ImageFileReader::readPicture(file);
}

std::optional<QImage> load(std::string_view name)
{
    for (const char* extension : { ".png", ".jpg" }) {
        auto path = file(name, extension);
        if (!path)
            return std::nullopt;
        std::error_code error;
        if (std::filesystem::exists(*path, error))
            return loadFile(*path);
    }
    return std::nullopt;
}

}
