#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace kestrovane {

// A file's media type by its name ("video/mp4"), with every type it inherits from.
struct ContentType {
    std::string name;
    std::vector<std::string> ancestors;

    // A video type or one that inherits from one; sound with cover art inherits from none.
    bool isMovie() const
    {
        const auto isVideo = [](const std::string& type) { return type.starts_with("video/"); };
        return isVideo(name) || std::ranges::any_of(ancestors, isVideo);
    }

    bool operator==(const ContentType&) const = default;
};

}
