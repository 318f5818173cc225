#pragma once

#include "platform/fs/Url.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The non-empty pieces between slashes: repeated, leading and trailing slashes vanish.
std::vector<std::string_view> pathComponents(std::string_view path);

// Resolves every symbolic link along an absolute path by walking it one component at a time with
// lstat and readlink; a relative link target is taken from the link's own folder, and ".." after a
// resolved folder climbs the real parent. The walk only reads the file system and never fails:
// - from the first component that does not exist or cannot be read on, the rest stays as written;
// - after 40 link expansions (the kernel's own limit) the rest stays as written, so a cycle of
//   links ends promptly;
// - a link whose target is not valid UTF-8 ends the walk there, the rest staying as written;
// - a path holding a NUL byte is returned unchanged: the C calls would see a shorter path and
//   answer for another file.
// The result may still hold "." and ".." after an unresolved component; callers canonicalise it.
// Linux names are bytes: an NFC spelling does not find a file whose name is stored NFD.
std::string resolveSymbolicLinks(std::string_view absolutePath);

// The path of a file URL made from the path, with "." and ".." resolved lexically and repeated slashes
// collapsed; symbolic links are kept as written. A relative path stays relative.
std::string standardizedFilePath(std::string_view path);

// Whether the path, standardized, is the base, standardized, or begins with it followed by "/": a
// shared prefix of names is not enough ("/usr/binx" is not below "/usr/bin"). An empty path or base
// contains nothing and is in nothing; by the rule, "/" contains only itself, so a caller that takes
// the root as a base holding every absolute path says so itself.
bool isSameOrDescendant(std::string_view path, std::string_view base);

// The path with every symbolic link resolved in the order the kernel meets them, then standardized: the
// key under which one file has one spelling, and the file a write to the path reaches. A relative path names no
// file until someone says relative to what, so it is only standardized: nothing is looked up for it.
std::string symlinkResolvedFilePath(std::string_view path);

// The file URL of a local file's symlinkResolvedFilePath(); any other URL only standardized.
Url symlinkResolvedFileUrl(const Url&);

}
