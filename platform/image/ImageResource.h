#pragma once

#include <QImage>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kestrovane {

// The pictures that ship with the application, in "<resources>/images/", found by name without an
// extension (a PNG first, then a JPEG).
namespace ImageResource {

std::filesystem::path directory();

// The file of that name with the extension (".svg", ...) in that folder, whether or not it exists;
// none when the name is not a plain file name.
std::optional<std::filesystem::path> file(std::string_view name, std::string_view extension);

// The picture in our pixel layout; none when no file of that name exists, the file cannot be decoded,
// or the name is not a plain file name.
std::optional<QImage> load(std::string_view name);

// The same for a file of the caller's, read as ImageFileReader::readPicture reads it: none when it is
// missing, damaged, not a regular file or too large.
std::optional<QImage> loadFile(const std::filesystem::path&);

}

}
