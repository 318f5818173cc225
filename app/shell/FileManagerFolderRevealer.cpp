#include "app/shell/FileManagerFolderRevealer.h"

#include "platform/log/Log.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace kestrovane {

namespace {

const Log& logger()
{
    static const Log log("FolderReveal");
    return log;
}

QUrl folderURL(const std::filesystem::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

void openFolder(const QUrl& folder)
{
    if (!QDesktopServices::openUrl(folder))
        logger().error("Could not show a folder", { privateField("path", folder.toLocalFile().toStdString()) });
}

}

FileManagerFolderRevealer::FileManagerFolderRevealer(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

void FileManagerFolderRevealer::revealFolder(const std::filesystem::path& folder)
{
    showItem(folder, folder);
}

void FileManagerFolderRevealer::revealItem(const std::filesystem::path& item)
{
    showItem(item, item.parent_path());
}

void FileManagerFolderRevealer::showItem(const std::filesystem::path& item, const std::filesystem::path& fallbackFolder)
{
    QUrl fallback = folderURL(fallbackFolder);
    if (!m_bus.isConnected()) {
        openFolder(fallback);
        return;
    }
    auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList { folderURL(item).toString(QUrl::FullyEncoded) } << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [fallback](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) {
            logger().info("No file manager answered; opening the folder instead",
                { publicField("error", finished->error().name().toStdString()) });
            openFolder(fallback);
        }
        finished->deleteLater();
    });
}

}
