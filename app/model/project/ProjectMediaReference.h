#pragma once

#include "platform/fs/Url.h"
#include "platform/json/EnumRawValues.h"

#include <cstddef>
#include <string_view>

namespace kestrovane {

// A media file that a project uses, with what it is to the project.
struct ProjectMediaReference {
    enum class Role { sourceVideo, sourceImage, customBackground };

    Role role = Role::sourceVideo;
    Url url;

    bool operator==(const ProjectMediaReference&) const = default;
};

template<>
struct EnumRawValues<ProjectMediaReference::Role> {
    static constexpr std::string_view typeName = "ProjectMediaReference.Role";
    static constexpr RawValueCase<ProjectMediaReference::Role> cases[] = {
        { ProjectMediaReference::Role::sourceVideo, "sourceVideo" },
        { ProjectMediaReference::Role::sourceImage, "sourceImage" },
        { ProjectMediaReference::Role::customBackground, "customBackground" },
    };
};

}

template<>
struct std::hash<kestrovane::ProjectMediaReference> {
    std::size_t operator()(const kestrovane::ProjectMediaReference& reference) const noexcept
    {
        return std::hash<kestrovane::Url> {}(reference.url) * 31 + static_cast<std::size_t>(reference.role);
    }
};
