#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace kestrovane {

// Shows a folder or a file to the user in the desktop's file manager, selected in its parent window.
// The shell answers through the desktop's own service; the path is handed over as data, never run.
class FolderRevealer {
public:
    virtual ~FolderRevealer() = default;
    virtual void revealFolder(const std::filesystem::path&) = 0;
    // Where no file manager answers, the file's folder is opened instead.
    virtual void revealItem(const std::filesystem::path&) = 0;
    // Several files at once, selected together, in one request and in the list's order; where no file
    // manager answers, the first file's folder is opened. An empty list shows nothing.
    virtual void revealItems(const std::vector<std::filesystem::path>&) = 0;
    // As revealItem, then tells (later, on the main thread) whether anything was shown: false when
    // neither a file manager nor the folder could be shown, so that the caller can say where the file
    // is instead. A revealer that cannot tell says it was shown.
    virtual void revealSavedItem(const std::filesystem::path& item, std::function<void(bool shown)> done)
    {
        revealItem(item);
        if (done)
            done(true);
    }
};

}
