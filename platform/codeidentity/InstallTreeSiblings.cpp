#include "platform/codeidentity/InstallTreeSiblings.h"

#include <string_view>

namespace kestrovane {

namespace {

std::filesystem::path sibling(const std::filesystem::path& installation, std::string_view suffix)
{
    auto plain = installation.lexically_normal();
    if (!plain.has_filename())
        plain = plain.parent_path();
    return plain.parent_path() / ("." + plain.filename().string() + std::string(suffix));
}

}

std::filesystem::path InstallTreeSiblings::stagingFolder(const std::filesystem::path& installation)
{
    return sibling(installation, ".update-staging");
}

std::filesystem::path InstallTreeSiblings::previousFolder(const std::filesystem::path& installation)
{
    return sibling(installation, ".previous");
}

}
