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
    // Says "shown" only when a file manager showed the file: a folder opened in its place (by a program
    // that may not even be there, which nothing here can tell) does not point at the file.
    void revealSavedItem(const std::filesystem::path& item, Shown done) override;

private:
    // What "shown" tells: that anything was shown, or only that the file manager showed the items.
    enum class Answer { anythingShown, fileManagerShowed };
    // Asks the file manager to show the items, else opens the fallback folder.
    void showItems(const std::vector<std::filesystem::path>& items, const std::filesystem::path& fallbackFolder, Shown,
        Answer = Answer::anythingShown);

    QDBusConnection m_bus;
};

}
