#pragma once

#include <filesystem>
#include <optional>

namespace kestrovane {

// Moves a file or folder into the user's Trash as the desktop's file managers keep it (the
// freedesktop.org Trash layout): the item goes to "files/" and a "<name>.trashinfo" beside
// it in "info/" records where it came from and when, so that the file manager can put it back. An
// item on the volume of the data home goes to "$XDG_DATA_HOME/Trash"; one on another volume to
// ".Trash-<uid>" at the top of that volume, so the move is a rename and never a copy. Trash folders
// are created private and must be this user's own folders, never links.
//
// Answers the item's new path. A failure throws the file system's error and leaves the item where
// it was, with no stray info file.
std::optional<std::filesystem::path> moveItemToUserTrash(const std::filesystem::path& url);

}
