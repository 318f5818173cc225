#pragma once

#include "app/state/FolderRevealer.h"

#include <QDBusConnection>

namespace kestrovane {

// Shows a folder through the desktop's file-manager service (org.freedesktop.FileManager1
// ShowItems, which opens the parent folder with this one selected). Where no file manager answers
// on the bus, the folder itself is opened with the desktop's handler for folders. The path travels
// only as a file URI in a message, never through a shell. The call does not wait for the answer,
// so the interface never blocks on a slow or absent file manager.
class FileManagerFolderRevealer : public FolderRevealer {
public:
    explicit FileManagerFolderRevealer(QDBusConnection bus = QDBusConnection::sessionBus());

    void revealFolder(const std::filesystem::path&) override;

private:
    QDBusConnection m_bus;
};

}
