#include "platform/fs/MountTable.h"

#include "platform/fs/FirstLine.h"
#include "platform/fs/PathResolution.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace kestrovane::MountTable {

namespace {

// Spaces, tabs, line feeds and backslashes in names are written as "\ooo".
std::optional<std::string> unescaped(std::string_view field)
{
    std::string text;
    text.reserve(field.size());
    for (std::size_t index = 0; index < field.size(); ++index) {
        if (field[index] != '\\') {
            text += field[index];
            continue;
        }
        if (index + 3 >= field.size())
            return std::nullopt;
        unsigned value = 0;
        for (std::size_t digit = 1; digit <= 3; ++digit) {
            const char c = field[index + digit];
            if (c < '0' || c > '7')
                return std::nullopt;
            value = value * 8 + static_cast<unsigned>(c - '0');
        }
        if (value > 0xFF)
            return std::nullopt;
        text += static_cast<char>(value);
        index += 3;
    }
    return text;
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= line.size()) {
        const auto end = std::min(line.find(' ', start), line.size());
        if (end > start)
            parts.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool parseNumber(std::string_view text, unsigned& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc {} && end == text.data() + text.size() && !text.empty();
}

std::optional<MountEntry> parseLine(std::string_view line)
{
    // id parent major:minor root mount-point options [optional fields...] - type source super-options
    const auto parts = fields(line);
    const auto separator = std::find(parts.begin(), parts.end(), std::string_view("-"));
    if (parts.size() < 6 || separator == parts.end() || separator - parts.begin() < 6 || parts.end() - separator < 3)
        return std::nullopt;
    const auto device = parts[2];
    const auto colon = device.find(':');
    MountEntry entry;
    if (colon == std::string_view::npos || !parseNumber(device.substr(0, colon), entry.major)
        || !parseNumber(device.substr(colon + 1), entry.minor))
        return std::nullopt;
    auto root = unescaped(parts[3]);
    auto mountPoint = unescaped(parts[4]);
    auto type = unescaped(separator[1]);
    auto source = unescaped(separator[2]);
    if (!root || !mountPoint || !type || !source || !mountPoint->starts_with('/'))
        return std::nullopt;
    entry.root = std::move(*root);
    entry.mountPoint = std::move(*mountPoint);
    entry.fileSystemType = std::move(*type);
    entry.source = std::move(*source);
    return entry;
}

}

std::optional<std::vector<MountEntry>> parse(std::string_view text)
{
    std::vector<MountEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        const auto line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        auto entry = parseLine(line);
        if (!entry)
            return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

std::optional<std::vector<MountEntry>> read(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad())
        return std::nullopt;
    return parse(text.str());
}

std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& entries, std::string_view path, unsigned major, unsigned minor)
{
    const auto pathParts = pathComponents(path);
    const MountEntry* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& entry : entries) {
        if (entry.major != major || entry.minor != minor)
            continue;
        const auto pointParts = pathComponents(entry.mountPoint);
        if (pointParts.size() > pathParts.size() || !std::equal(pointParts.begin(), pointParts.end(), pathParts.begin()))
            continue;
        if (!best || pointParts.size() >= bestLength) {
            best = &entry;
            bestLength = pointParts.size();
        }
    }
    return best ? std::optional(*best) : std::nullopt;
}

std::optional<MountEntry> mountAt(const std::vector<MountEntry>& entries, std::string_view mountPoint)
{
    const auto wanted = standardizedFilePath(mountPoint);
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (standardizedFilePath(entry->mountPoint) == wanted)
            return *entry;
    }
    return std::nullopt;
}

std::optional<std::string> loopBackingFile(unsigned major, unsigned minor, const std::filesystem::path& sysfs)
{
    const auto device = sysfs / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor));
    std::error_code error;
    // A partition's own folder has no loop attributes; its disk's folder, one up, does.
    const auto disk = std::filesystem::exists(device / "partition", error) ? device / ".." : device;
    auto file = readFirstLine(disk / "loop" / "backing_file");
    if (!file || file->empty())
        return std::nullopt;
    return file;
}

}
