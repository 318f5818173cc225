#pragma once

#include "app/state/windows/FolderRevealer.h"

#include <QDBusConnection>

#include <functional>
#include <vector>

namespace kestrovane {

// Shows a folder, a file or several files through the desktop's file-manager service (org.freedesktop.FileManager1
// ShowItems, which opens the parent folder with this one selected). Where no file manager answers
// on the bus, a folder itself, or a file's parent folder, is opened with the desktop's handler for
// folders. The path travels
// only as a file URI in a message, never through a shell. The call does not wait for the answer,
// so the interface never blocks on a slow or absent file manager.
class FileManagerFolderRevealer : public FolderRevealer {
public:
    explicit FileManagerFolderRevealer(QDBusConnection bus = QDBusConnection::sessionBus());

    // Reports whether anything was shown: false only when the file manager did not answer and the
    // folder could not be opened either. Reported later, on the main thread, when the bus is asked.
    using Shown = std::function<void(bool shown)>;

    void revealFolder(const std::filesystem::path&) override;
    void revealItem(const std::filesystem::path&) override;
    void revealItem(const std::filesystem::path&, Shown);
    void revealItems(const std::vector<std::filesystem::path>&) override;
    void revealSavedItem(const std::filesystem::path& item, std::function<void(bool shown)> done) override { revealItem(item, std::move(done)); }

private:
    // Asks the file manager to show the items, else opens the fallback folder.
    void showItems(const std::vector<std::filesystem::path>& items, const std::filesystem::path& fallbackFolder, Shown);

    QDBusConnection m_bus;
};

}
