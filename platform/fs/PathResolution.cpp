#include "platform/fs/PathResolution.h"

#include "platform/fs/Url.h"

#include "platform/text/UnicodeScalars.h"

#include <climits>
#include <cstdlib>
#include <deque>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrovane {

namespace {

constexpr int maximumLinkExpansions = 40;

std::deque<std::string> components(std::string_view path)
{
    auto pieces = pathComponents(path);
    return std::deque<std::string>(pieces.begin(), pieces.end());
}

std::string joined(const std::vector<std::string>& pieces)
{
    std::string path;
    for (const auto& piece : pieces)
        path += "/" + piece;
    return path.empty() ? "/" : path;
}

std::optional<std::string> linkTarget(const std::string& path)
{
    char buffer[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return std::nullopt;
    std::string target(buffer, static_cast<std::size_t>(length));
    if (!UnicodeScalars::isValidUtf8(target))
        return std::nullopt;
    return target;
}

}

std::vector<std::string_view> pathComponents(std::string_view path)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            pieces.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string resolveSymbolicLinks(std::string_view absolutePath)
{
    if (absolutePath.find('\0') != std::string_view::npos || absolutePath.empty() || absolutePath.front() != '/')
        return std::string(absolutePath);

    std::vector<std::string> resolved;
    std::deque<std::string> pending = components(absolutePath);
    int expansions = 0;
    auto keepRestAsWritten = [&](std::string component) {
        resolved.push_back(std::move(component));
        resolved.insert(resolved.end(), pending.begin(), pending.end());
        pending.clear();
    };

    while (!pending.empty()) {
        std::string component = std::move(pending.front());
        pending.pop_front();
        if (component == ".")
            continue;
        if (component == "..") {
            if (!resolved.empty())
                resolved.pop_back();
            continue;
        }
        std::string candidate = joined(resolved) + (resolved.empty() ? "" : "/") + component;
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) != 0) {
            keepRestAsWritten(std::move(component));
            break;
        }
        if (!S_ISLNK(status.st_mode)) {
            resolved.push_back(std::move(component));
            continue;
        }
        auto target = expansions < maximumLinkExpansions ? linkTarget(candidate) : std::nullopt;
        if (!target) {
            keepRestAsWritten(std::move(component));
            break;
        }
        ++expansions;
        if (target->front() == '/')
            resolved.clear();
        auto targetComponents = components(*target);
        pending.insert(pending.begin(), targetComponents.begin(), targetComponents.end());
    }
    return joined(resolved);
}

std::string standardizedFilePath(std::string_view path)
{
    return Url::standardizedPath(path);
}

bool isSameOrDescendant(std::string_view path, std::string_view base)
{
    if (path.empty() || base.empty())
        return false;
    const auto standardizedPath = standardizedFilePath(path);
    const auto standardizedBase = standardizedFilePath(base);
    return standardizedPath == standardizedBase || standardizedPath.starts_with(standardizedBase + "/");
}

std::string symlinkResolvedFilePath(std::string_view path)
{
    if (!path.starts_with('/'))
        return standardizedFilePath(path);
    // Links first, as the kernel meets them: in "/a/link/../x" the ".." climbs from the link's target,
    // so removing it lexically first would name a file the kernel never writes. Only what is left
    // unresolved after a missing component is tidied lexically.
    return standardizedFilePath(resolveSymbolicLinks(path));
}

Url symlinkResolvedFileUrl(const Url& url)
{
    const auto path = url.localFilePath();
    return path ? Url::fileUrl(symlinkResolvedFilePath(*path)) : url.standardizedFileUrl();
}

}
