#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrovane::test {

// One entry of a test archive, written as a hostile publisher could write it.
struct ArchiveEntry {
    enum class Kind { file, folder, symlink, fifo };
    std::string name;
    Kind kind = Kind::file;
    std::string contents; // a file's bytes, a link's target
    int mode = 0644;
};

// A tar archive (pax) of the entries, in order.
std::string tarArchive(const std::vector<ArchiveEntry>&);
// A tar archive of every file and folder of a tree, named relative to it.
std::string tarArchiveOfTree(const std::filesystem::path& tree);

}
