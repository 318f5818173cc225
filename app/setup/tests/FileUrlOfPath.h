#pragma once

#include "platform/fs/Url.h"

#include <filesystem>

namespace kestrovane::test {

// The file URL of a fixture path, as the install code receives its places.
inline Url url(const std::filesystem::path& path)
{
    return Url::fileUrl(path.string());
}

}
