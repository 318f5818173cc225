#include "app/storage/DurableTemporaryJournal.h"

#include "platform/fs/FileSystem.h"
#include "platform/paths/Paths.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace kestrovane {

namespace {

// Removes "." and ".." textually, without touching the disk, and any trailing separator.
std::string standardized(const std::filesystem::path& path)
{
    auto text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string trimmedOfSlashes(std::string_view text)
{
    while (!text.empty() && text.front() == '/')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    return std::string(text);
}

}

std::filesystem::path DurableTemporaryJournal::canonicalTrustedBase(const std::filesystem::path& base)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(base.c_str(), nullptr), &std::free);
    if (!resolved)
        return base;
    return std::filesystem::path(resolved.get());
}

std::filesystem::path DurableTemporaryJournal::normalizeTrustedStorageBase(const std::filesystem::path& url)
{
    auto path = standardized(url);
    for (const auto& candidate : { Paths::temporaryDirectory(), Paths::homeDirectory() }) {
        auto base = standardized(candidate);
        if (base.empty())
            continue;
        bool matches = path == base || path.starts_with(base + "/");
        if (!matches)
            continue;
        auto remainder = trimmedOfSlashes(std::string_view(path).substr(base.size()));
        auto canonical = canonicalTrustedBase(base);
        return remainder.empty() ? canonical : canonical / remainder;
    }
    return path;
}

bool DurableTemporaryJournal::sweepDescriptorHasExtendedACL(int fd, FileSystem& fileSystem)
{
    return fileSystem.hasExtendedAcl(fd);
}

}
