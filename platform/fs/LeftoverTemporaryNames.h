#pragma once

#include "platform/fs/FileStatus.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

class FileSystem;

// The temporary names one writer of ours creates in a folder and renames or removes again; a process
// that ends in between leaves them behind. An entry counts as such a leftover only when it has the
// writer's name form, is of the kind the writer makes, belongs to this user and was last changed
// before a given time (the start of the process that looks, so that a writer of that process still at
// work keeps its name).
struct LeftoverTemporaryNames {
    enum class Kind { file, folder };

    std::function<bool(std::string_view name)> hasNameForm;
    Kind kind = Kind::file;

    bool isLeftover(std::string_view name, const FileStatus&, FileTime olderThan) const;

    // Removes every leftover in the open folder: a file is unlinked, a folder only while it is empty.
    // Answers the names of leftovers that could not be removed (a folder that holds anything is one);
    // entries that are not leftovers are left alone and not answered. Fails only when the folder
    // cannot be listed.
    std::vector<std::string> removeFrom(int folder, FileTime olderThan, FileSystem&) const;
};

}
