#pragma once

#include "platform/error/Error.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// Why a tree's information dictionary could not be read. Readers only tell that it failed.
struct BundleDictionaryError : Error {
    explicit BundleDictionaryError(const std::string& message)
        : Error("bundle.unreadableDictionary", message)
    {
    }
};

// The information dictionary of an install tree (or of a build tree, which mirrors one): a JSON object
// in "share/kestrovane/bundle-info.json" whose string members say who the application is. This is the
// one reader of that file; the application, its code identity checks and the command-line tool all
// read it here, so they judge one tree alike.
namespace BundleDictionary {

inline constexpr std::string_view relativePath = "share/kestrovane/bundle-info.json";
inline constexpr std::string_view identifierKey = "CFBundleIdentifier";
inline constexpr std::string_view executableKey = "CFBundleExecutable";
// The install manifest's bound: a dictionary is a few hundred bytes, so anything near this is not ours,
// and nothing larger is ever read into memory.
inline constexpr std::size_t maximumSize = 4 * 1024 * 1024;

using Strings = std::map<std::string, std::string, std::less<>>;

std::filesystem::path file(const std::filesystem::path& tree);

// Nothing when no file lies there. Opened without following a link and without waiting on a FIFO;
// throws BundleDictionaryError when it is not a regular file, is larger than maximumSize, cannot be
// read, or does not hold a JSON object.
std::optional<Strings> readFile(const std::filesystem::path& file);

// The bytes of an open dictionary, read from its start through the descriptor; throws as above.
std::string readBytes(int fd);

// The string members of the dictionary's text; members of other types are left out.
Strings decode(std::string_view bytes);

// One string of a tree's dictionary; nothing for any doubt about the file. Never throws.
std::optional<std::string> string(const std::filesystem::path& tree, std::string_view key);

}

}
